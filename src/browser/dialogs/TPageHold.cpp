#include "TPageHold.h"

// The GUI thread is the only one that shows windows, so one count serves the program.
int TPageHold::s_holds = 0;

TPageHold::TPageHold() { ++s_holds; }
TPageHold::~TPageHold() { --s_holds; }

bool TPageHold::active() { return s_holds > 0; }
