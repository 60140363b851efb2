/*
 * Registers the reflected test types and implements the helpers that the object-layer tests share.
 * The names passed to Builder are the keys that ini and asset text use, as in (X=1,Y=2), so
 * renaming one breaks the text that mentions it. FTestDirectory owns a temporary directory from
 * construction to destruction, and Write fills it with files.
 */
#include "ObjectTestTypes.h"

#include <filesystem>
#include <fstream>
#include <random>

// Names and numbers are repeated by hand from the enum and have to match it, including the jump to
// 5 for Blue.
IMPLEMENT_UENUM(ETestColor, "/Script/CoreUObjectTests", {"Red", 0}, {"Green", 1}, {"Blue", 5})

IMPLEMENT_USTRUCT(FTestPoint, "/Script/CoreUObjectTests")
{
	Builder.Property("X", &FTestPoint::X);
	Builder.Property("Y", &FTestPoint::Y);
}

IMPLEMENT_USTRUCT(FTestShape, "/Script/CoreUObjectTests")
{
	Builder.Property("Label", &FTestShape::Label);
	Builder.Property("Origin", &FTestShape::Origin);
	Builder.Property("Points", &FTestShape::Points);
	Builder.Property("Tags", &FTestShape::Tags);
	Builder.Property("Color", &FTestShape::Color);
}

IMPLEMENT_USTRUCT(FTestBaseEntry, "/Script/CoreUObjectTests")
{
	Builder.Property("Id", &FTestBaseEntry::Id);
}

IMPLEMENT_USTRUCT(FTestDerivedEntry, "/Script/CoreUObjectTests")
{
	// Names the base struct, so Id is registered there and not a second time here.
	Builder.Base<FTestBaseEntry>();
	Builder.Property("Weight", &FTestDerivedEntry::Weight);
}

IMPLEMENT_UCLASS(UTestDefinition, "/Script/CoreUObjectTests", CLASS_PerObjectConfig)
{
	Builder.Property("HostingBackend", &UTestDefinition::HostingBackend, CPF_EditDefaultsOnly);
	Builder.Property("DisplayName", &UTestDefinition::DisplayName, CPF_EditDefaultsOnly);
	Builder.Property("bCreateMirrorSessions", &UTestDefinition::bCreateMirrorSessions, CPF_EditDefaultsOnly);
	Builder.Property("Points", &UTestDefinition::Points);
	Builder.Property("TravelArguments", &UTestDefinition::TravelArguments);
	Builder.Property("Fallback", &UTestDefinition::Fallback);
}

IMPLEMENT_UCLASS(UTestOtherAsset, "/Script/CoreUObjectTests", CLASS_None)
{
}

IMPLEMENT_UCLASS(UTestAbstractAsset, "/Script/CoreUObjectTests", CLASS_Abstract)
{
}

FTestDirectory::FTestDirectory()
{
	std::random_device Seed;
	// Two random numbers in the name keep test runs going on side by side out of each other's
	// directory.
	const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("CoreUObjectTests-" + std::to_string(Seed()) + std::to_string(Seed()));
	std::filesystem::create_directories(Dir);
	Path = FString(Dir.string());
}

FTestDirectory::~FTestDirectory()
{
	// With an error code, a failed removal is reported there instead of thrown out of a
	// destructor.
	std::error_code Ignored;
	std::filesystem::remove_all(std::filesystem::path(*Path), Ignored);
}

void FTestDirectory::Write(const FString& RelativePath, const FString& Text) const
{
	const std::filesystem::path File = std::filesystem::path(*Path) / *RelativePath;
	// An ofstream does not create missing directories, so they have to exist before the file is
	// opened.
	std::filesystem::create_directories(File.parent_path());
	// Binary mode keeps line ends as given. The temporary stream closes at the end of the
	// statement, so the file is complete on return.
	std::ofstream(File, std::ios::binary) << *Text;
}

const char* const DefinitionAssetText = R"(; The session everyone gets.
Class=/Script/CoreUObjectTests.TestDefinition
HostingBackend=Steam
DisplayName=NSLOCTEXT("Sessions", "Default", "Default session")
bCreateMirrorSessions=True
+Points=(X=1,Y=2)
+Points=(X=3,Y=4)
TravelArguments=((game,"/Game/Modes/Duel"),(listen,""))
Fallback=/Game/Sessions/Backup.Backup
)";
