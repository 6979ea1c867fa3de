#include "library/about_text.h"

namespace vornel {

// Every line, the last included, ends with a single line feed; tabs indent the summary.
const char kAboutText[] =
    "RB_Vornel2 v2.3\n"
    "Copyright (c) 2026 the RB_Vornel2 developers.\n"
    "Contact: the RB_Vornel2 project's issue tracker.\n"
    "\n"
    "Summary:A block of memory slots organized as a fixed-length FIFO queue.\n"
    "\tOnce the queue is full, values move through in lock-step. When a value\n"
    "\tis added at the back, one comes off of the front.\n"
    "\n"
    "\tInput: Value to be stored\n"
    "\n"
    "\tNext: Moves all values forward one step in the queue, discarding the frontmost\n"
    "\t\tvalue, and writes the Input value to the back end of the  queue.\n"
    "\n"
    "\tFile Name: Should be used to give the module's data file\n"
    "\t\ta unique name.\n"
    "\n"
    "\tClear: Deletes the saved file and resets all slots to 0.\n"
    "\n"
    "\tOutput: Provides the value currently at the front of the queue.\n"
    "\n"
    "\tQueue Length parameter: Sets the length of the queue.\n";

}  // namespace vornel
