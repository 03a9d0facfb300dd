#pragma once

class Environment;

// On about one start in a hundred (the environment's draw comes out 7), opens
// the maker's home page in the desktop's browser. Only a web address is
// opened; the build setting's default, empty, opens nothing.
void MaybeOpenHomePage(Environment &environment);
