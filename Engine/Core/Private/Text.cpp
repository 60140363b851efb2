/*
 * Builds display texts as handles onto shared const bodies that hold a display string, a namespace
 * and a key. A text made from a string gets a new body with empty namespace and key, while
 * localized texts take theirs from a map that lasts for the run. Format returns a text of the
 * first kind, so the pattern's namespace and key are not carried over.
 */
#include "Internationalization/Text.h"

#include "UObject/NameTypes.h"

#include <map>
#include <string>

namespace
{
	std::map<std::pair<std::string, std::string>, std::shared_ptr<const void>>& LocalizedBodies()
	{
		static std::map<std::pair<std::string, std::string>, std::shared_ptr<const void>> Bodies;
		return Bodies;
	}
}

FText::FText() : Body(GetEmpty().Body)
{
}

const FText& FText::GetEmpty()
{
	// Must use the body constructor: the default one calls GetEmpty and would re-enter this
	// initialisation.
	static const FText Empty(std::make_shared<const FBody>());
	return Empty;
}

FText FText::FromString(const FString& String)
{
	return FText(std::make_shared<const FBody>(FBody{String, FString(), FString()}));
}

FText FText::FromString(FString&& String)
{
	return FText(std::make_shared<const FBody>(FBody{std::move(String), FString(), FString()}));
}

FText FText::FromName(const FName& Name)
{
	return FromString(Name.ToString());
}

FText FText::FromLocalized(const char* Namespace, const char* Key, const char* Source)
{
	// One body per namespace and key for the run: localized texts compare identical.
	auto& Bodies = LocalizedBodies();
	const auto Id = std::make_pair(std::string(Namespace), std::string(Key));
	auto It = Bodies.find(Id);
	if (It == Bodies.end())
	{
		// The first source given for an id stays; later calls with that id do not read theirs.
		It = Bodies.emplace(Id, std::make_shared<const FBody>(FBody{FString(Source), FString(Namespace), FString(Key)})).first;
	}
	return FText(std::static_pointer_cast<const FBody>(It->second));
}

FText FText::Format(const FText& Pattern, std::initializer_list<FText> Arguments)
{
	FString Out = Pattern.ToString();
	int32 Index = 0;
	for (const FText& Argument : Arguments)
	{
		// Replaces every occurrence of the numbered mark: "{0} of {1}" with 3 and 8 becomes "3 of
		// 8".
		Out.ReplaceInline(*FString::Printf("{%d}", Index), *Argument.ToString(), ESearchCase::CaseSensitive);
		++Index;
	}
	return FromString(std::move(Out));
}

const FString& FText::ToString() const
{
	return Body->Display;
}

const FString& FText::GetNamespace() const
{
	return Body->Namespace;
}

const FString& FText::GetKey() const
{
	return Body->Key;
}
