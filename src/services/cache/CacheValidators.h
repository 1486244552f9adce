#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace Corvane {

// Content checks that every reader and writer of the component cache applies before it trusts
// or stores bytes. Pure functions of their input, safe on any thread; empty input is always
// invalid.

// A JSON document whose top level is an object.
bool isValidJsonObject(const QByteArray &bytes);
// The same check and the parse in one step: true, with the object in `object`, when the bytes
// are a JSON document whose top level is an object; `object` is left empty otherwise.
bool parseJsonObject(const QByteArray &bytes, QJsonObject *object);
// A cheap look at the two ends of a file's bytes (`head`, its first bytes, and `tail`, its
// last): the first and last characters other than white space are "{" and "}". What a
// complete JSON object written by the cache shows, without parsing it.
bool looksLikeJsonObject(const QByteArray &head, const QByteArray &tail);

// The part number an EasyEDA components answer (its "result" object, as "cad_data.json" holds
// it) names when that is not `lcscId`: the catalogue entry's "lcsc" "number" or, failing that,
// the "Supplier Part" of the symbol's head. Empty when the answer names `lcscId` (letter case
// and surrounding blanks ignored) or names no part at all: an answer without either field is
// taken as it is.
QString otherPartNumber(const QJsonObject &cadAnswer, const QString &lcscId);

// A datasheet of the given format: "pdf" (any letter case) needs the bytes to begin with
// "%PDF-"; any other format needs "<html", "<!doctype html" or "<body" somewhere in the
// lower-cased bytes.
bool isValidDatasheetData(const QByteArray &bytes, const QString &format);

// An image that the image loader decodes, its format guessed from the content.
bool isValidImageData(const QByteArray &bytes);

// A 3D model of the given extension ("obj", "wrl" or "step", any letter case); every other
// extension, "stp" included, is refused.
bool isValidModelData(const QByteArray &bytes, const QString &extension);

} // namespace Corvane
