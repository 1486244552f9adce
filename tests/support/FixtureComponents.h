#pragma once

#include "export/core/LibraryExportItem.h"

#include <QString>
#include <QStringList>

namespace Corvane::Test {

// The saved components answers below tests/fixtures/easyeda ("C2040.json", ...), in name
// order, found at run time: answers added later are covered without a change.
QStringList componentAnswers();

// One answer imported and built into the export IR, as a combined-library item whose lcscId
// is the file's base name ("C2040"). The symbol and footprint are default records when the
// answer cannot be read.
LibraryExportItem componentItem(const QString &answerFile);

// A symbol pin as the writer tests need one (mm, y up, (x, y) its connection point).
IrPin irPin(const QString &name, const QString &number, double x, double y,
            IrPinDirection direction = IrPinDirection::Right, double length = 2.54);

} // namespace Corvane::Test
