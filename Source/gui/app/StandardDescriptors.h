#pragma once
// Descriptors 0, 1 and 2 at start. A program started with one of them closed would give that
// number to the next file it opens, and then write its output or errors into that file (or
// wait on it): each closed one is opened on /dev/null before anything else is opened.

namespace tarvex {

struct ClosedAtStart {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Call first thing in main, before anything opens a descriptor. Says which were closed.
ClosedAtStart GuardStandardDescriptors();

}  // namespace tarvex
