#pragma once

#include "GameplayTagContainer.h"

// Implemented by objects that own tags, as a second base after their object base:
//   class UFoo : public UObject, public IGameplayTagAssetInterface
// The queries go through GetOwnedGameplayTags; an owner with a cheaper answer may override them.
class IGameplayTagAssetInterface
{
public:
	virtual ~IGameplayTagAssetInterface() = default;

	virtual void GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const = 0;

	// An owned tag is the tag or a child of it; false for an invalid tag.
	virtual bool HasMatchingGameplayTag(FGameplayTag TagToCheck) const;
	// True when TagContainer is empty.
	virtual bool HasAllMatchingGameplayTags(const FGameplayTagContainer& TagContainer) const;
	// False when TagContainer is empty.
	virtual bool HasAnyMatchingGameplayTags(const FGameplayTagContainer& TagContainer) const;
};
