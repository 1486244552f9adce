#pragma once

// A text of the code that no user reads, said so where it stands: every other text of the
// program that is a sentence in either language is one a user may read, and so is a message of
// the catalogue or a text the export's display knows (tests/core/i18n/tst_UserTexts.cpp finds
// any other). A text given straight to the log (qWarning() << ..., CORVANE_LOG_*) needs no mark;
// these are for the texts the code cannot show as such by the call it passes them to.
//
// CORVANE_FOR_LOG: words kept for the log only (a reason, a label, a message handed on to a
// log statement elsewhere), English and untranslated.
// CORVANE_FOR_DATA: what a file written for the user or another program holds (a report, a
// script, an import guide), or words looked for in data read.
//
// Each is what it marks, a literal, an expression or a braced list of literals.
#define CORVANE_FOR_LOG(...) __VA_ARGS__
#define CORVANE_FOR_DATA(...) __VA_ARGS__
