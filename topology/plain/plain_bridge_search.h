// The bridge search without its memo, kept as the reference the memo is held
// up against and measured by. It is a link seam: a program that links
// topology/plain/ gets its definition of the search's pass (FindBridgeAbove)
// in place of the driver's, and chooses between the two with
// UsePlainBridgeSearch. Neither the image nor the tool links it.
#pragma once

// true makes every pass of the bridge search read every function it meets
// afresh, as it did before the memo, so that the division's climb searches
// anew at every one of its levels; false (at start) passes to the memo.
// Answers are the same either way; only the reads differ. The switch census
// reads through the memo in both.
void UsePlainBridgeSearch(bool plain);
