#pragma once

// The control-flow plugin in one include.
#include "ConditionalLoop.h"
#include "ControlFlow.h"
#include "ControlFlowBranch.h"
#include "ControlFlowNode.h"
#include "ControlFlowStatics.h"
