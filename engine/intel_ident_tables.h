// Intel identification tables: revision names, socket names and process nodes, each a list
// of rows walked by FindRow (engine/intel_ident_match.h).
#pragma once

#include "engine/intel_ident_match.h"

#include <span>

namespace ardentis::intel {

struct TextRow {
    IdentKey key;
    const char* text;
};

struct NumberRow {
    IdentKey key;
    int value;
};

// Stepping revisions: "" when no row matches.
std::span<const TextRow> RevisionRows();
// Package sockets: "" when no row matches.
std::span<const TextRow> SocketRows();
// Process nodes in nanometres: 0 when no row matches.
std::span<const NumberRow> LithographyRows();

// The text of the first matching row, "" when none matches.
const char* FindText(std::span<const TextRow> rows, const IdentFacts& facts);

}  // namespace ardentis::intel
