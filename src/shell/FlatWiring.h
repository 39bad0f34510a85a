#pragma once
#include <nlohmann/json.hpp>

class FlatDecor;

// Connects the flat to the game: its rules from the "json" package, its panel, the board
// screen's house button and the dump's "flat" section.
namespace FlatWiring {

// When the board screen begins: reads "flat.json" (once per run), binds the panel and the
// HUD's house button.
void Connect();
void Disconnect();
// The flat in force; null before Connect or when "flat.json" does not read.
FlatDecor* Decor();
// {rooms: [{id, open, openStage, spots: [{id, style}]}], chosen, screen: {room, spot, preview,
// notice, shop}}; null before the flat exists. `screen` is null while the flat is not shown.
nlohmann::ordered_json Dump();

}  // namespace FlatWiring
