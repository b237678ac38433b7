// A codec that reaches for a widget.
#include "core/Codec.h"
#include "toolkit/Graph.h"
