// Text building shared by both programs.
#pragma once

// Copies the zero-terminated source to the destination with its terminator and returns the
// number of bytes copied, the terminator not counted. Null source or destination: writes
// nothing, returns 0. The caller guarantees the room.
int AppendText(char *destination, const char *source);
