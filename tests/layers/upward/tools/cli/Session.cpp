#include "core/Codec.h"
#include "toolkit/Graph.h"
