/*
 * One constant both initialises and resets gTopology, so the two states cannot differ.
 */
#include "topology/topology_state.h"

namespace {
constexpr TopologyState kTopologyAtLoad = {};
}  // namespace

TopologyState gTopology = kTopologyAtLoad;

void RestoreTopologyLoadState() { gTopology = kTopologyAtLoad; }
