/*
 * Reads a line-based text configuration and applies it to an FOnlineCloud. ApplyConfigText runs an
 * FConfigReader, which remembers the current section and hands each Key=Value line to the handler
 * for that section; the free functions above it turn values into flags, stats and privileges. A
 * bad line is logged and makes the result false, but reading goes on and settings already applied
 * stay. Order matters: a provider must exist before sections that refer to it, and accounts before
 * the friend or block lines that name them.
 */
#include "Online/OnlineCloud.h"

#include "OnlineCloudState.h"

namespace UE::Online
{
	namespace
	{
		struct FInterfaceName
		{
			const TCHAR* Name;
			EOnlineInterfaces Flag;
		};

		// All and None are ordinary entries, so they may appear in a list with others: "None,Auth"
		// comes out as just Auth.
		constexpr FInterfaceName InterfaceNames[] = {
			{TEXT("All"), EOnlineInterfaces::All},
			{TEXT("None"), EOnlineInterfaces::None},
			{TEXT("Auth"), EOnlineInterfaces::Auth},
			{TEXT("Connectivity"), EOnlineInterfaces::Connectivity},
			{TEXT("UserInfo"), EOnlineInterfaces::UserInfo},
			{TEXT("Social"), EOnlineInterfaces::Social},
			{TEXT("Presence"), EOnlineInterfaces::Presence},
			{TEXT("Privileges"), EOnlineInterfaces::Privileges},
			{TEXT("Stats"), EOnlineInterfaces::Stats},
			{TEXT("Sessions"), EOnlineInterfaces::Sessions},
			{TEXT("ExternalUI"), EOnlineInterfaces::ExternalUI},
			{TEXT("TitleFile"), EOnlineInterfaces::TitleFile},
		};

		struct FPrivilegeFlagName
		{
			const TCHAR* Name;
			EPrivilegeResults Flag;
		};

		constexpr FPrivilegeFlagName PrivilegeFlagNames[] = {
			{TEXT("NoFailures"), EPrivilegeResults::NoFailures},
			{TEXT("RequiredPatchAvailable"), EPrivilegeResults::RequiredPatchAvailable},
			{TEXT("RequiredSystemUpdate"), EPrivilegeResults::RequiredSystemUpdate},
			{TEXT("AgeRestrictionFailure"), EPrivilegeResults::AgeRestrictionFailure},
			{TEXT("AccountTypeFailure"), EPrivilegeResults::AccountTypeFailure},
			{TEXT("UserNotFound"), EPrivilegeResults::UserNotFound},
			{TEXT("UserNotLoggedIn"), EPrivilegeResults::UserNotLoggedIn},
			{TEXT("ChatRestriction"), EPrivilegeResults::ChatRestriction},
			{TEXT("UGCRestriction"), EPrivilegeResults::UGCRestriction},
			{TEXT("GenericFailure"), EPrivilegeResults::GenericFailure},
			{TEXT("OnlinePlayRestricted"), EPrivilegeResults::OnlinePlayRestricted},
			{TEXT("NetworkConnectionUnavailable"), EPrivilegeResults::NetworkConnectionUnavailable},
		};

		// Out is written only on success. ReadProviderEntry and ReadAccountEntry test the result
		// inside their else-if conditions, so a malformed flag drops through to the final branch
		// and is refused there.
		bool ParseBool(const FString& Text, bool& Out)
		{
			if (Text == TEXT("true") || Text == TEXT("1") || Text == TEXT("yes"))
			{
				Out = true;
				return true;
			}
			if (Text == TEXT("false") || Text == TEXT("0") || Text == TEXT("no"))
			{
				Out = false;
				return true;
			}
			return false;
		}

		bool ParseInterfaces(const FString& Text, EOnlineInterfaces& Out)
		{
			TArray<FString> Parts;
			Text.ParseIntoArray(Parts, ",");
			// Flags gather in a local so that one unknown name leaves Out untouched. Empty text
			// gives no parts and succeeds with None.
			EOnlineInterfaces Result = EOnlineInterfaces::None;
			for (const FString& Part : Parts)
			{
				const FString Name = Part.TrimStartAndEnd();
				const FInterfaceName* Found = nullptr;
				for (const FInterfaceName& Entry : InterfaceNames)
				{
					if (Name == Entry.Name)
					{
						Found = &Entry;
					}
				}
				if (!Found)
				{
					return false;
				}
				Result = Result | Found->Flag;
			}
			Out = Result;
			return true;
		}

		// Accepts three spellings: hexadecimal ("0x10" is 16), a decimal number, or flag names
		// joined by "|", such as "ChatRestriction|UGCRestriction".
		bool ParsePrivilegeResults(const FString& Text, EPrivilegeResults& Out)
		{
			const FString Trimmed = Text.TrimStartAndEnd();
			if (Trimmed.StartsWith(TEXT("0x")))
			{
				const FString Digits = Trimmed.RightChop(2);
				for (const char C : Digits)
				{
					if (!CheckTCharIsHex(C))
					{
						return false;
					}
				}
				// A bare "0x" passes the digit loop without a single check, so it has to be caught
				// here.
				if (Digits.IsEmpty())
				{
					return false;
				}
				Out = static_cast<EPrivilegeResults>(FCString::Strtoui64(*Digits, nullptr, 16));
				return true;
			}
			if (Trimmed.IsNumeric())
			{
				Out = static_cast<EPrivilegeResults>(FCString::Atoi(*Trimmed));
				return true;
			}
			TArray<FString> Parts;
			Trimmed.ParseIntoArray(Parts, "|");
			EPrivilegeResults Result = EPrivilegeResults::NoFailures;
			for (const FString& Part : Parts)
			{
				bool bFound = false;
				for (const FPrivilegeFlagName& Entry : PrivilegeFlagNames)
				{
					if (Part.TrimStartAndEnd() == Entry.Name)
					{
						Result |= Entry.Flag;
						bFound = true;
					}
				}
				if (!bFound)
				{
					return false;
				}
			}
			Out = Result;
			// Empty text is a failure here, unlike in ParseInterfaces. Out has then already been
			// set to NoFailures, so callers must go by the return value.
			return !Parts.IsEmpty();
		}

		bool ParsePrivilege(const FString& Text, EUserPrivileges& Out)
		{
			// The search relies on the privileges being numbered without gaps from 0 and on
			// CanUseCrossPlay being the last. An enumerator added after it would not be found
			// until this bound is moved.
			for (uint8 Value = 0; Value <= static_cast<uint8>(EUserPrivileges::CanUseCrossPlay); ++Value)
			{
				if (Text == LexToString(static_cast<EUserPrivileges>(Value)))
				{
					Out = static_cast<EUserPrivileges>(Value);
					return true;
				}
			}
			return false;
		}

		// The spelling of the text decides the type of the stat: true is a bool, 12 an integer,
		// 12.5 a double, and anything else a string. Quotes force a string, so "12" in quotes is
		// stored as text without them.
		FStatValue ParseStatValue(const FString& Text)
		{
			bool bBool = false;
			// Only these two words count as bool. The wider set in ParseBool would also claim 1
			// and 0, which must remain integers.
			if (Text == TEXT("true") || Text == TEXT("false"))
			{
				ParseBool(Text, bBool);
				return FStatValue(bBool);
			}
			if (Text.IsNumeric())
			{
				if (Text.Contains(TEXT(".")))
				{
					return FStatValue(FCString::Atod(*Text));
				}
				return FStatValue(FCString::Atoi64(*Text));
			}
			return FStatValue(Text.TrimQuotes());
		}

		FString Unescape(const FString& Text)
		{
			FString Out;
			for (int32 Index = 0; Index < Text.Len(); ++Index)
			{
				// The escape consumes both characters, so a doubled backslash followed by n gives
				// one backslash and a plain n, not a line break. A lone backslash at the very end
				// is kept as it is.
				if (Text[Index] == '\\' && Index + 1 < Text.Len())
				{
					const char Next = Text[++Index];
					Out += Next == 'n' ? '\n' : Next == 't' ? '\t' : Next;
				}
				else
				{
					Out += Text[Index];
				}
			}
			return Out;
		}

		// Splits "A:B:C" into at most Count parts; the last part keeps any further colons.
		TArray<FString> SplitParts(const FString& Text, int32 Count)
		{
			TArray<FString> Parts;
			FString Rest = Text;
			// With Count 3, "A:B:C:D" becomes "A", "B" and "C:D". Fewer colons give fewer parts,
			// so callers check Num before reading later ones; the first part exists even for empty
			// text.
			while (Parts.Num() < Count - 1)
			{
				FString Left;
				FString Right;
				if (!Rest.Split(TEXT(":"), &Left, &Right))
				{
					break;
				}
				Parts.Add(Left.TrimStartAndEnd());
				Rest = Right;
			}
			Parts.Add(Rest.TrimStartAndEnd());
			return Parts;
		}

		// Decides what a Key=Value line means. None is the state before the first header and also
		// after a refused one, and entries met there are refused.
		enum class ESection : uint8
		{
			None,
			Provider,
			Account,
			Friends,
			Blocked,
			TitleFile
		};

		// Single-use reader: Read does not reset the section, the pending account or bOk, so each
		// text needs a new instance. The cloud is held by reference and must outlive it.
		class FConfigReader
		{
		public:
			explicit FConfigReader(FOnlineCloud& InCloud) : Cloud(InCloud) {}

			bool Read(const FString& Text)
			{
				TArray<FString> Lines;
				// Empty lines are kept, since dropping them would make the reported line numbers
				// drift from the text.
				Text.ParseIntoArray(Lines, "\n", false);
				for (int32 Index = 0; Index < Lines.Num(); ++Index)
				{
					LineNumber = Index + 1;
					// Trimming also removes the carriage return that Windows line ends leave
					// behind; with it, the test for a closing bracket would fail.
					const FString Line = Lines[Index].TrimStartAndEnd();
					if (Line.IsEmpty() || Line.StartsWith(TEXT(";")) || Line.StartsWith(TEXT("#")))
					{
						continue;
					}
					if (Line.StartsWith(TEXT("[")) && Line.EndsWith(TEXT("]")))
					{
						BeginSection(Line.Mid(1, Line.Len() - 2).TrimStartAndEnd());
						continue;
					}
					FString Key;
					FString Value;
					// The split is at the first "=", so a value may contain more of them.
					if (!Line.Split(TEXT("="), &Key, &Value))
					{
						Refuse(FString::Printf("expected Key=Value, got '%s'", *Line));
						continue;
					}
					ReadEntry(Key.TrimStartAndEnd(), Value.TrimStartAndEnd());
				}
				// The last account section has no following header to complete it. If it held
				// nothing but a Key, or nothing at all, its account is created here.
				EnsureAccount();
				return bOk;
			}

		private:
			void Refuse(const FString& Reason)
			{
				UE_LOG(LogOnlineServices, Error, "Online cloud configuration, line %d: %s", LineNumber, *Reason);
				bOk = false;
			}

			void BeginSection(const FString& Header)
			{
				// Must come before Section and Provider change, because a still pending account
				// belongs to the old section and its provider.
				EnsureAccount();
				TArray<FString> Words;
				Header.ParseIntoArray(Words, " ");
				// Resetting first means a refused header leaves its entries homeless, rather than
				// letting them modify the previous section's provider or account.
				Section = ESection::None;
				if (Words.Num() < 2)
				{
					Refuse(FString::Printf("section '%s' names no provider", *Header));
					return;
				}
				// "[Account P Bob]" splits into three words: kind, provider and account name.
				// Names are cut at spaces and so cannot contain any.
				Provider = FName(Words[1]);
				const FString& Kind = Words[0];
				// Handled ahead of the HasProvider check because this is the section that adds the
				// provider.
				if (Kind == TEXT("Provider") && Words.Num() == 2)
				{
					if (Cloud.AddProvider(Provider))
					{
						Section = ESection::Provider;
					}
					else
					{
						Refuse(FString::Printf("'%s' is not an online services type", *Words[1]));
					}
					return;
				}
				if (!Cloud.HasProvider(Provider))
				{
					Refuse(FString::Printf("provider '%s' is not configured (add its [Provider] section first)", *Words[1]));
					return;
				}
				if (Kind == TEXT("Account") && Words.Num() == 3)
				{
					Section = ESection::Account;
					PendingAccountName = Words[2];
					PendingAccountKey = 0;
					// Clearing the handle marks the new account as not yet created. Otherwise
					// EnsureAccount would see the previous valid one and the new settings would
					// land on it.
					Account = FOnlineCloudAccount();
				}
				else if (Kind == TEXT("Friends") && Words.Num() == 2)
				{
					Section = ESection::Friends;
				}
				else if (Kind == TEXT("Blocked") && Words.Num() == 2)
				{
					Section = ESection::Blocked;
				}
				else if (Kind == TEXT("TitleFile") && Words.Num() == 3)
				{
					Section = ESection::TitleFile;
					TitleFileName = Words[2];
				}
				else
				{
					Refuse(FString::Printf("unknown section '%s'", *Header));
				}
			}

			// Creates the pending account as late as possible, so that a Key line can still set
			// its key. The triggers are the first other setting, the next header and the end of
			// the text; once the handle is valid, further calls do nothing.
			void EnsureAccount()
			{
				if (Section == ESection::Account && !Account.IsValid() && !PendingAccountName.IsEmpty())
				{
					Account = Cloud.AddAccount(Provider, PendingAccountName, PendingAccountKey);
					if (!Account.IsValid())
					{
						Refuse(FString::Printf("account '%s' cannot be added", *PendingAccountName));
						// Leaving the section stops later calls from trying the same account
						// again; its remaining lines are then refused as outside a section.
						Section = ESection::None;
					}
				}
			}

			void ReadEntry(const FString& Key, const FString& Value)
			{
				switch (Section)
				{
				case ESection::None:
					Refuse(FString::Printf("'%s' outside a section", *Key));
					return;
				case ESection::Provider:
					ReadProviderEntry(Key, Value);
					return;
				case ESection::Account:
					ReadAccountEntry(Key, Value);
					return;
				case ESection::Friends:
				case ESection::Blocked:
					// Both sides of the "=" are account names under this section's provider, and
					// both must exist already, so these sections belong after the accounts they
					// mention.
					if (!Cloud.FindAccount(Provider, Key).IsValid() || !Cloud.FindAccount(Provider, Value).IsValid())
					{
						Refuse(FString::Printf("unknown account in '%s=%s'", *Key, *Value));
					}
					else if (Section == ESection::Friends)
					{
						Cloud.MakeFriends(Provider, Key, Value);
					}
					else
					{
						Cloud.Block(Provider, Key, Value);
					}
					return;
				case ESection::TitleFile:
					if (Key == TEXT("Content"))
					{
						// A value cannot span lines, so line breaks in the content are written as
						// escapes and expanded here.
						Cloud.SetTitleFile(Provider, TitleFileName, Unescape(Value));
					}
					else
					{
						Refuse(FString::Printf("unknown title file key '%s'", *Key));
					}
					return;
				}
			}

			void ReadProviderEntry(const FString& Key, const FString& Value)
			{
				bool bFlag = false;
				EOnlineServices Type = EOnlineServices::None;
				// The default and platform settings below take a services type instead of a
				// provider name, so it is derived from the section's name.
				LexFromString(Type, Provider.GetPlainNameString());
				if (Key == TEXT("Interfaces"))
				{
					EOnlineInterfaces Interfaces = EOnlineInterfaces::None;
					if (ParseInterfaces(Value, Interfaces))
					{
						Cloud.SetInterfaces(Provider, Interfaces);
					}
					else
					{
						Refuse(FString::Printf("unknown interfaces '%s'", *Value));
					}
				}
				else if (Key == TEXT("Timing") || Key.StartsWith(TEXT("Timing.")))
				{
					const bool bInCall = Value == TEXT("InCall");
					if (!bInCall && !(Value == TEXT("NextTick")))
					{
						Refuse(FString::Printf("unknown timing '%s'", *Value));
						return;
					}
					const EOnlineCallTiming Timing = bInCall ? EOnlineCallTiming::InCall : EOnlineCallTiming::NextTick;
					if (Key == TEXT("Timing"))
					{
						Cloud.SetCallTiming(Provider, Timing);
					}
					else
					{
						// 7 is the length of "Timing.", so "Timing.X" sets the timing for X alone,
						// while the plain key passes no name.
						Cloud.SetCallTiming(Provider, FName(Key.RightChop(7)), Timing);
					}
				}
				else if (Key == TEXT("LoginEvent"))
				{
					if (Value == TEXT("BeforeCompletion") || Value == TEXT("AfterCompletion"))
					{
						Cloud.SetLoginEventOrder(Provider, Value == TEXT("BeforeCompletion") ? ELoginEventOrder::BeforeCompletion : ELoginEventOrder::AfterCompletion);
					}
					else
					{
						Refuse(FString::Printf("unknown login event order '%s'", *Value));
					}
				}
				else if (Key == TEXT("Default") && ParseBool(Value, bFlag))
				{
					// A false value is accepted but does nothing; it does not undo a default
					// chosen earlier.
					if (bFlag)
					{
						Cloud.SetDefaultServices(Type);
					}
				}
				else if (Key == TEXT("Platform") && ParseBool(Value, bFlag))
				{
					if (bFlag)
					{
						Cloud.SetPlatformServices(Type);
					}
				}
				else if (Key == TEXT("EnforceJoinPolicy") && ParseBool(Value, bFlag))
				{
					Cloud.SetEnforceJoinPolicy(Provider, bFlag);
				}
				else if (Key == TEXT("CreateAccountsOnExternalAuth") && ParseBool(Value, bFlag))
				{
					Cloud.SetCreateAccountsOnExternalAuth(Provider, bFlag);
				}
				else if (Key == TEXT("Credentials"))
				{
					TArray<FString> Names;
					Value.ParseIntoArray(Names, ",");
					TArray<FName> Types;
					for (const FString& Name : Names)
					{
						Types.Add(FName(Name.TrimStartAndEnd()));
					}
					Cloud.SetSupportedCredentialTypes(Provider, Types);
				}
				else if (Key == TEXT("Stat"))
				{
					const TArray<FString> Parts = SplitParts(Value, 2);
					// The method is optional: "Kills" alone means Sum, "Kills:Largest" picks
					// Largest.
					const FString Method = Parts.Num() == 2 ? Parts[1] : FString(TEXT("Sum"));
					const EStatModifyMethod Methods[] = {EStatModifyMethod::Sum, EStatModifyMethod::Set, EStatModifyMethod::Largest, EStatModifyMethod::Smallest};
					// Matched by index with Methods above. A new method needs an entry at the same
					// place in both arrays and a higher loop bound.
					const TCHAR* MethodNames[] = {TEXT("Sum"), TEXT("Set"), TEXT("Largest"), TEXT("Smallest")};
					for (int32 Index = 0; Index < 4; ++Index)
					{
						if (Method == MethodNames[Index])
						{
							Cloud.DefineStat(Provider, Parts[0], Methods[Index]);
							return;
						}
					}
					Refuse(FString::Printf("unknown stat method '%s'", *Method));
				}
				else if (Key == TEXT("Connection"))
				{
					EOnlineServicesConnectionStatus Status = EOnlineServicesConnectionStatus::Connected;
					LexFromString(Status, *Value);
					Cloud.SetConnectionStatus(Provider, Status);
				}
				else if (Key == TEXT("NextSessionKey") && Value.IsNumeric())
				{
					Cloud.SetNextSessionKey(Provider, static_cast<uint64>(FCString::Atoi64(*Value)));
				}
				else
				{
					Refuse(FString::Printf("unknown provider setting '%s=%s'", *Key, *Value));
				}
			}

			void ReadAccountEntry(const FString& Key, const FString& Value)
			{
				if (Key == TEXT("Key"))
				{
					// A valid handle means an earlier setting has already created the account with
					// its key, so a Key line now comes too late. Before that point a second Key
					// simply replaces the first.
					if (Account.IsValid() || !Value.IsNumeric())
					{
						Refuse(FString(TEXT("Key must be a number and come first in its account")));
						return;
					}
					PendingAccountKey = static_cast<uint64>(FCString::Atoi64(*Value));
					return;
				}
				EnsureAccount();
				// EnsureAccount has already logged the failure, so this line is dropped without a
				// second message.
				if (!Account.IsValid())
				{
					return;
				}
				bool bFlag = false;
				if (Key == TEXT("DisplayName"))
				{
					Account.DisplayName(Value);
				}
				else if (Key == TEXT("Credential"))
				{
					const TArray<FString> Parts = SplitParts(Value, 3);
					// Missing parts become empty strings. The token is the last part, so it may
					// contain colons itself.
					Account.Credential(FName(Parts[0]), Parts.Num() > 1 ? Parts[1] : FString(), Parts.Num() > 2 ? Parts[2] : FString());
				}
				else if (Key == TEXT("PersistentAuth") && ParseBool(Value, bFlag))
				{
					Account.PersistentAuth(bFlag);
				}
				else if (Key == TEXT("PlatformUser"))
				{
					// 0, 0@Process, 0:SignedIn, 0@Process:SignedIn
					FString Rest = Value;
					bool bSignedIn = false;
					// The suffix has to go before the split at "@", or it would end up in the
					// process name. "0@Game:SignedIn" is cut by 9 characters to "0@Game", then
					// gives user 0 and process "Game".
					if (Rest.EndsWith(TEXT(":SignedIn")))
					{
						bSignedIn = true;
						Rest = Rest.LeftChop(9);
					}
					// Split leaves its outputs alone when there is no "@", so User starts as the
					// whole text and Process stays empty.
					FString User = Rest;
					FString Process;
					Rest.Split(TEXT("@"), &User, &Process);
					if (!User.IsNumeric())
					{
						Refuse(FString::Printf("platform user '%s' is not a number", *User));
						return;
					}
					Account.PlatformUser(FCString::Atoi(*User), Process, bSignedIn);
				}
				else if (Key == TEXT("ExternalAuth"))
				{
					const TArray<FString> Parts = SplitParts(Value, 2);
					if (Parts.Num() != 2)
					{
						Refuse(FString::Printf("ExternalAuth wants Provider:Account, got '%s'", *Value));
						return;
					}
					Account.AcceptExternalAuth(FName(Parts[0]), Parts[1]);
				}
				else if (Key == TEXT("Avatar"))
				{
					if (Value.StartsWith(TEXT("file:")))
					{
						Account.AvatarFile(Value.RightChop(5));
					}
					else if (Value.StartsWith(TEXT("hex:")) && IsHexText(Value.RightChop(4)))
					{
						const FString Hex = Value.RightChop(4);
						// An odd first digit makes a byte of its own.
						TArray<uint8> Bytes;
						// HexToBytes writes through a raw pointer and cannot grow the array, so it
						// is sized first, rounding up: "ABC" has 3 digits and needs (3 + 1) / 2 =
						// 2 bytes, 0A and BC.
						Bytes.SetNum((Hex.Len() + 1) / 2);
						HexToBytes(Hex, Bytes.GetData());
						Account.Avatar(Bytes);
					}
					else
					{
						Refuse(FString::Printf("Avatar wants file:<path> or hex:<bytes>, got '%s'", *Value));
					}
				}
				else if (Key == TEXT("DisplayPictureURL"))
				{
					Account.DisplayPictureURL(Value);
				}
				else if (Key == TEXT("Privilege"))
				{
					const TArray<FString> Parts = SplitParts(Value, 2);
					EUserPrivileges Privilege = EUserPrivileges::CanPlay;
					EPrivilegeResults Results = EPrivilegeResults::NoFailures;
					// The count is tested first because the later conditions index both parts.
					// Reading stops at the first failure, before the account is touched.
					if (Parts.Num() != 2 || !ParsePrivilege(Parts[0], Privilege) || !ParsePrivilegeResults(Parts[1], Results))
					{
						Refuse(FString::Printf("Privilege wants Name:Results, got '%s'", *Value));
						return;
					}
					Account.Privilege(Privilege, Results);
				}
				else if (Key == TEXT("Stat"))
				{
					const TArray<FString> Parts = SplitParts(Value, 2);
					if (Parts.Num() != 2)
					{
						Refuse(FString::Printf("Stat wants Name:Value, got '%s'", *Value));
						return;
					}
					Account.Stat(Parts[0], ParseStatValue(Parts[1]));
				}
				else
				{
					Refuse(FString::Printf("unknown account setting '%s=%s'", *Key, *Value));
				}
			}

			FOnlineCloud& Cloud;
			ESection Section = ESection::None;
			FName Provider;
			FString PendingAccountName;
			uint64 PendingAccountKey = 0;
			// Invalid while the section's account is still pending; EnsureAccount and the Key
			// check both rely on this.
			FOnlineCloudAccount Account;
			FString TitleFileName;
			int32 LineNumber = 0;
			// Starts true and is only ever cleared, by Refuse, so one bad line decides the result
			// of the whole read.
			bool bOk = true;
		};
	}

	bool FOnlineCloud::ApplyConfigText(const FString& Text)
	{
		// A new reader per call means no section carries over from an earlier text. Providers are
		// looked up in the cloud itself, so those added before this call can be used without
		// repeating their section.
		FConfigReader Reader(*this);
		return Reader.Read(Text);
	}
}
