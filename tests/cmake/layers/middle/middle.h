#pragma once
#include "bottom/bottom.h"
