#pragma once

#include "Containers/String.h"
#include "Templates/SharedPointer.h"

// Shared immutable display text. Copies share one body and are identical (IdenticalTo); two
// texts built separately from the same words are equal in content but not identical.
// Localized texts are identified by namespace and key: the same pair always yields the same body.
class FText
{
public:
	FText();

	static FText FromString(const FString& String);
	static FText FromString(FString&& String);
	static FText FromName(const class FName& Name);
	static FText AsCultureInvariant(const FString& String) { return FromString(String); }
	static FText AsNumber(int64 Value) { return FromString(FString::FromInt(Value)); }
	static FText FromLocalized(const char* Namespace, const char* Key, const char* Source);
	static const FText& GetEmpty();
	// "{0}"-style replacement of ordered arguments.
	static FText Format(const FText& Pattern, std::initializer_list<FText> Arguments);

	const FString& ToString() const;
	bool IsEmpty() const { return ToString().IsEmpty(); }
	bool IdenticalTo(const FText& Other) const { return Body == Other.Body; }
	bool EqualTo(const FText& Other) const { return ToString().Equals(Other.ToString(), ESearchCase::CaseSensitive); }
	const FString& GetNamespace() const;
	const FString& GetKey() const;

private:
	struct FBody
	{
		FString Display;
		FString Namespace;
		FString Key;
	};
	explicit FText(std::shared_ptr<const FBody> InBody) : Body(std::move(InBody)) {}

	std::shared_ptr<const FBody> Body;
};

#define NSLOCTEXT(Namespace, Key, Source) FText::FromLocalized(Namespace, Key, Source)
#define INVTEXT(Source) FText::AsCultureInvariant(FString(Source))
