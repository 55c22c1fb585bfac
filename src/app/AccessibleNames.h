#pragma once
// Names for the controls a screen reader cannot name from a caption: the bars and the pictures of
// the pages and the map. Buttons are named by their captions.
namespace orvanta {

class Composition;

void NameControlsForScreenReaders(Composition& windows);

}  // namespace orvanta
