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
