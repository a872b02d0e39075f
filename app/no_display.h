// Turns the toolkit's abort when it cannot open a display into one line on standard error and exit 1.
#pragma once

// Call just before the application is created: until ReleaseToolkitMessages, the toolkit's messages are
// held back, and its failure to open a display ends the program with one line naming `program`.
void HoldToolkitMessages(const char* program);

// Call once the application exists: passes on the messages held back, in order, and stops holding them.
void ReleaseToolkitMessages();
