#pragma once

#include <QStringList>

// One process of the idle benchmark: opens a main window on the store of XDG_DATA_HOME, with
// tiles that cannot be fetched (as offline), and measures the process's CPU time (every thread)
// while each section stands still: first the sections other than the map, then the map, then
// the same sections again. Prints "renderer <name>" and one "idle <name> <percent of one core>"
// line per figure: before_<section>, map (the map screen itself), after_<section>.
namespace IdleVisit {

int run();
// The sections measured before and after the map.
QStringList stillSections();

}  // namespace IdleVisit
