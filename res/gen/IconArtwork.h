#pragma once

#include <QImage>

namespace varne::gen {

// The application icon at the given square size: a test waveform with the trip marker of a
// relay test on a dark steel tile.
QImage DrawIcon(int size);

// The records window's icon: the same tile holding rows of a table, one of them chosen, and an
// excitation curve with its knee point.
QImage DrawRecordsIcon(int size);

} // namespace varne::gen
