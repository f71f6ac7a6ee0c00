#pragma once

#include "Relay.h"

// The relay under the name the tests of a server that stops answering know it by.
using FreezingProxy = Relay;
