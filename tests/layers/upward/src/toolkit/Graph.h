#pragma once
#include "app/App.h"
#include "core/Codec.h"
