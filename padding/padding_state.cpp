/*
 * Keeps the load-time image as one constant, so start and restore agree.
 */
#include "padding/padding_state.h"

namespace {
constexpr PaddingState kPaddingAtLoad = {};
}  // namespace

PaddingState gPadding = kPaddingAtLoad;

void RestorePaddingLoadState() { gPadding = kPaddingAtLoad; }
