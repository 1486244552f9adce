#pragma once

#include "utils/ContentHash.h"

#include <QByteArrayView>

#include <array>

namespace Corvane {

class SketchPieces;

// Cuts content, given a block at a time, into lines and gives each line's hash to a sink, after
// `prefix` (hashed once, each line's hash going on from it). A line added after the last one
// leaves that one as it was. A line of the normal form is gathered in a small block of its
// own, given to the hash a block at a time: one hash call a line, whatever its words.
class LineCutter
{
public:
    // How content is cut into lines. Exact: at each 0x0A byte, the bytes as they are (the
    // sketches of earlier versions' journals). Normal: as a reader of a text library reads it,
    // whatever tool saved it: a line ends at LF or CR (so CR LF, CR and LF are one line end),
    // the blanks around it (spaces, tabs, form and line feeds) are no part of it and each run of
    // them inside it is one space, and a line of blanks alone is no piece.
    enum class Form { Exact, Normal };

    LineCutter(Form form, QByteArrayView prefix, SketchPieces *sink);

    void add(QByteArrayView bytes)
    {
        if (m_form == Form::Exact)
            addExact(bytes);
        else
            addNormal(reinterpret_cast<const unsigned char *>(bytes.data()),
                      reinterpret_cast<const unsigned char *>(bytes.data()) + bytes.size());
    }
    // The last line, without a line end.
    void finish()
    {
        if (m_open)
            endLine();
    }

private:
    static constexpr qsizetype kGathered = 4096;

    void flush();
    void endLine();
    void addExact(QByteArrayView bytes);
    void addNormal(const unsigned char *at, const unsigned char *end);
    void addTextRun(const unsigned char *&at, const unsigned char *end);

    const Form m_form;
    SketchPieces *const m_sink;
    ContentHash m_start; // after the prefix
    ContentHash m_line;
    std::array<char, kGathered + 16> m_gathered; // written before it is read
    qsizetype m_used = 0;                        // of m_gathered
    bool m_open = false;                         // bytes of a line given since its start
    bool m_space = false;                        // blanks after them
};

} // namespace Corvane
