#pragma once
// The scene map page: the page template filled from the scenes list snapshot. Plain text work, no
// widgets; the map window writes the result and points its browser at it.
#include <QByteArray>
#include <QString>
#include <string>

#include "store/SceneList.h"

namespace orvanta {

enum class MapType { Roadmap, Satellite, Hybrid, Terrain };

// The map service's word for a map type ("ROADMAP", "SATELLITE", "HYBRID", "TERRAIN").
QString MapTypeWord(MapType type);

struct MapPageOptions {
    int zoom = 17;  // 0..21
    MapType type = MapType::Roadmap;
    // The map service's browser key. Empty: a page that needs no key (Leaflet with OpenStreetMap
    // tiles) with the same centre, zoom, info table and markers.
    QString serviceKey;
};

// Makes the map page for the list's row `selected` (the active scene; outside the list: none). An
// unlocated current scene gives the eight-line empty page (plain ASCII, no byte-order mark);
// otherwise the filled template as UTF-8 with a byte-order mark and CR LF line ends, where each
// marker statement ends in one LF. The builder keeps its buffer from one page to the next: a page
// of 100 000 markers is some megabytes, and fresh memory for each rebuild would cost more than
// filling it.
class MapPageBuilder {
  public:
    // The page's bytes, valid until the next Build.
    const std::string& Build(const SceneList& list, size_t selected, const MapPageOptions& options);

  private:
    std::string page_;
};

// One page made by a builder of its own (tests, single use).
QByteArray BuildMapPage(const SceneList& list, size_t selected, const MapPageOptions& options);

// The info table of a row: one line of HTML whose values are escaped for HTML and then for an
// apostrophe-delimited script string, the place where it stands in the page.
QString InfoTable(const SceneList& list, size_t row);
// What the info box says, escaped alike, when the current scene has no place: the map then opens
// on the first located scene.
QString UnlocatedNote(const SceneList& list, size_t row);

// The page template as stored among the program's resources (for tests that compare against it).
QString MapTemplateText();
QString KeylessTemplateText();
QByteArray EmptyPageBytes();

}  // namespace orvanta
