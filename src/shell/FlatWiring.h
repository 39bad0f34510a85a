#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/JsonWriter.h"

class FlatDecor;

// Connects the flat to the game: its rules from the "json" package, its panel and the board
// screen's house button, and the dump's "flat" section.
namespace FlatWiring {

// At boot: where the flat screen and the house button find the flat, the order stage and
// whether the guide has the screen.
void Connect();
// The flat of the game data in force, made from "flat.json" when first asked for; null before
// the package is in or when the file does not read.
FlatDecor* Decor();
// {rooms: [{id, open, openStage, chosen, spots: [{id, style}]}], chosen, news, screen: {room,
// spot, preview, notice, shop}}; null before the flat exists. `screen` is null while the flat
// is not shown.
nlohmann::ordered_json Dump();
// The same section written straight as text, keys sorted; false (nothing written) before the
// flat exists.
bool Write(eng::JsonWriter& out);

}  // namespace FlatWiring
