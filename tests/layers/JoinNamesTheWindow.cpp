// A lower layer naming a higher one: this must not build.
#include "window/Form1.h"
