/*
 * Registers the subsystem base class as abstract, so collections do not instantiate it.
 */
#include "Subsystems/Subsystem.h"

IMPLEMENT_UCLASS(USubsystem, "/Script/Engine", CLASS_Abstract)
{
}
