// Text building shared by both programs.
#include "common/text.h"

int AppendText(char *destination, const char *source) {
    if (destination == nullptr || source == nullptr) {
        return 0;
    }
    int count = 0;
    while (source[count] != '\0') {
        destination[count] = source[count];
        ++count;
    }
    destination[count] = '\0';
    return count;
}
