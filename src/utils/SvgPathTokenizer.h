#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Corvane {

// The tokens of SVG path data (M, L, H, V, C, S, Q, T, A, Z and their relative forms): what the
// importer draws paths from and what symbol validation checks them with, so that both read a
// path alike. Keeps no state; safe on any thread.

// One of the twenty command letters.
bool isSvgCommandLetter(QChar c);

// Numbers one group of a curve or arc command takes: 7 for A, 6 for C, 4 for Q and S, 2 for T
// (either case); 0 for every other letter.
int svgCommandGroupSize(QChar command);

// Whether a token is a number: the whole token converts in the C locale to a finite value.
bool isSvgNumber(QStringView token, double *value = nullptr);

// Command letters and number texts of the path data, as views into it (which must outlive
// them): white space and commas separate, a command letter is a token of its own, and a sign
// right after a digit or a point starts the next number ("1-2"). Implicit repetitions of A, C,
// Q, S and T are made explicit (the letter is inserted again before each further group). Any
// other text stays a token of its own, which is then no number.
QList<QStringView> svgPathTokenViews(const QString &pathData);

// The same tokens as texts.
QStringList tokenizeSvgPath(const QString &pathData);

} // namespace Corvane
