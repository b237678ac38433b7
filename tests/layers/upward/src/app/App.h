#pragma once
#include "core/Codec.h"
