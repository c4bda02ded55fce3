#pragma once

#include <QStringList>

// One process of the main-thread benchmark: one user's visit to the application on the store
// of XDG_DATA_HOME, each step watched by a 5 ms timer on the main thread. Serves the catalogue
// itself, on a thread of its own, at SISMOVANTAQUELORIN_CATALOGUE_URL. Prints one
// "step <name> <longest interval in ms>" line per step.
namespace StallVisit {

// Without `titles`, the map's markers carry no place names from the start, and the visit ends
// after the map's own steps: what the titles cost the main thread, beside the same with them.
int run(bool titles = true);
// The steps, in the order of the visit.
QStringList stepNames();

}  // namespace StallVisit
