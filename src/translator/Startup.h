// The program's start-up and shut-down: the units' initializations in dependency order before
// the main window exists, and their finalizations in reverse order after it has closed.
#pragma once

void RunUnitInitializations();
void RunUnitFinalizations();
