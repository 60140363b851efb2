#pragma once

// Reflected types and helpers shared by the object-layer test suites.
#include "CoreUObject.h"

#include <gtest/gtest.h>

enum class ETestColor : uint8
{
	Red,
	Green,
	Blue = 5,
};

struct FTestPoint
{
	DECLARE_USTRUCT(FTestPoint)
	int32 X = 0;
	int32 Y = 0;
	friend bool operator==(const FTestPoint& A, const FTestPoint& B) { return A.X == B.X && A.Y == B.Y; }
};

struct FTestShape
{
	DECLARE_USTRUCT(FTestShape)
	FString Label;
	FTestPoint Origin;
	TArray<FTestPoint> Points;
	TArray<FString> Tags;
	ETestColor Color = ETestColor::Red;
	friend bool operator==(const FTestShape& A, const FTestShape& B)
	{
		return A.Label.Equals(B.Label) && A.Origin == B.Origin && A.Points == B.Points && A.Tags == B.Tags && A.Color == B.Color;
	}
};

struct FTestBaseEntry
{
	DECLARE_USTRUCT(FTestBaseEntry)
	FName Id;
};

struct FTestDerivedEntry : FTestBaseEntry
{
	DECLARE_USTRUCT(FTestDerivedEntry)
	float Weight = 0.f;
};

// What the asset tests load: a definition with fields of several kinds, an unrelated class and
// an abstract one.
class UTestDefinition : public UObject
{
	DECLARE_UCLASS(UTestDefinition, UObject)
public:
	FName HostingBackend;
	FText DisplayName;
	bool bCreateMirrorSessions = false;
	TArray<FTestPoint> Points;
	TMap<FString, FString> TravelArguments;
	TSoftObjectPtr<UTestDefinition> Fallback;
	int32 PostLoads = 0;
	void PostLoad() override { ++PostLoads; }
};

class UTestOtherAsset : public UObject
{
	DECLARE_UCLASS(UTestOtherAsset, UObject)
};

class UTestAbstractAsset : public UObject
{
	DECLARE_UCLASS(UTestAbstractAsset, UObject)
};

// A fresh simulated process for one test.
struct FObjectLayerTest : ::testing::Test
{
	FProcessContext Process{"Test"};
	FProcessScope Scope{Process};
};

// A directory under the system's temporary directory, removed with everything in it.
class FTestDirectory
{
public:
	FTestDirectory();
	~FTestDirectory();
	FTestDirectory(const FTestDirectory&) = delete;
	FTestDirectory& operator=(const FTestDirectory&) = delete;

	const FString& GetPath() const { return Path; }
	// Writes Text to the file at the relative path, creating directories as needed.
	void Write(const FString& RelativePath, const FString& Text) const;

private:
	FString Path;
};

// A process whose /Game content lives in a fresh directory, with its log captured.
struct FAssetTest : FObjectLayerTest
{
	FTestDirectory Content;
	FLogCapture Capture;
	FAssetTest() { FAssetRegistry::Get().SetContentDirectory(Content.GetPath()); }
	bool Warned(const FString& Message) const { return Capture.Contains(FName("LogUObject"), ELogVerbosity::Warning, Message); }
};

// A session-definition asset with one value of each kind.
extern const char* const DefinitionAssetText;
