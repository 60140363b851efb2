/*
 * Registers the context resolver as an abstract class under /Script/ModelViewViewModel, with no
 * reflected members.
 */
#include "View/MVVMViewModelContextResolver.h"

IMPLEMENT_UCLASS(UMVVMViewModelContextResolver, "/Script/ModelViewViewModel", CLASS_Abstract)
{
}
