#pragma once

#include <QtGlobal>

namespace Corvane {

// Where the pieces of a content go, each as its hash (ContentSketch). A container (an archive,
// a compound document) is read as one only where it is read whole: its pieces are held apart
// (hold()) until it is (settle()), and dropped where it is not. What is held is bounded
// whatever the container holds: what a kind of sketch needs of it, never each of its pieces.
class SketchPieces
{
public:
    virtual ~SketchPieces() = default;
    virtual void add(quint64 hash) = 0;
    // The pieces added from here on are held apart until settle().
    virtual void hold() = 0;
    // Keeps the pieces held, or drops them.
    virtual void settle(bool keep) = 0;
};

} // namespace Corvane
