// The bridge search without its memo, kept as the reference the memo is held
// up against and measured by. The driver never uses it: the image carries it
// only if something calls UsePlainBridgeSearch, and nothing in the driver
// does.
#pragma once

// Exported only for tests and the boot benchmark. true makes every pass of
// the bridge search read every function it meets afresh, and the division's
// climb search again at every one of its levels, as both did before the
// memo; false (the load-time setting) restores the memo. Answers are the same
// either way; only the reads differ.
void UsePlainBridgeSearch(bool plain);
