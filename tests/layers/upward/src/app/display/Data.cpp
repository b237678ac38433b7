#include "app/App.h"
#include "app/Navigation.h"
#include "app/teach/Teach.h"
