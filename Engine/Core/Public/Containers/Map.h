#pragma once

#include "Containers/Array.h"
#include "HAL/Hash.h"

#include <list>
#include <unordered_map>
#include <utility>

template <typename KeyType, typename ValueType>
struct TPair
{
	KeyType Key;
	ValueType Value;

	friend bool operator==(const TPair& A, const TPair& B) { return A.Key == B.Key && A.Value == B.Value; }
};

template <typename KeyType, typename ValueType>
using TTuple = TPair<KeyType, ValueType>;

namespace UE::Core::Private
{
	template <typename K>
	struct TKeyPointerHash
	{
		std::size_t operator()(const K* Key) const { return GetTypeHash(*Key); }
	};
	template <typename K>
	struct TKeyPointerEqual
	{
		bool operator()(const K* A, const K* B) const { return *A == *B; }
	};
}

// Hash map that iterates in insertion order. Erasing an entry never disturbs iteration over
// the others, so handlers may remove entries while a caller walks the map.
template <typename KeyType, typename ValueType>
class TMap
{
	using FPair = TPair<KeyType, ValueType>;
	using FList = std::list<FPair>;

public:
	using ElementType = FPair;
	using iterator = typename FList::iterator;
	using const_iterator = typename FList::const_iterator;

	TMap() = default;
	TMap(std::initializer_list<FPair> Init)
	{
		for (const FPair& Pair : Init)
		{
			Add(Pair.Key, Pair.Value);
		}
	}
	TMap(const TMap& Other) { *this = Other; }
	TMap(TMap&& Other) noexcept { *this = std::move(Other); }
	TMap& operator=(const TMap& Other)
	{
		if (this != &Other)
		{
			Empty();
			for (const FPair& Pair : Other.Entries)
			{
				Add(Pair.Key, Pair.Value);
			}
		}
		return *this;
	}
	TMap& operator=(TMap&& Other) noexcept
	{
		if (this == &Other)
		{
			return *this;
		}
		// list nodes keep their addresses when the list moves, so the index stays valid.
		Entries = std::move(Other.Entries);
		Index = std::move(Other.Index);
		Other.Entries.clear();
		Other.Index.clear();
		return *this;
	}

	int32 Num() const { return static_cast<int32>(Entries.size()); }
	bool IsEmpty() const { return Entries.empty(); }
	void Empty(int32 Slack = 0) { Index.clear(); Entries.clear(); }
	void Reset() { Empty(); }
	void Reserve(int32 Count) { Index.reserve(static_cast<size_t>(Count)); }

	ValueType& Add(const KeyType& Key, const ValueType& Value) { return Emplace(Key, Value); }
	ValueType& Add(const KeyType& Key, ValueType&& Value) { return Emplace(Key, std::move(Value)); }
	ValueType& Add(const KeyType& Key) { return Emplace(Key, ValueType()); }
	template <typename InKey, typename InValue>
	ValueType& Emplace(InKey&& Key, InValue&& Value)
	{
		if (ValueType* Existing = Find(Key))
		{
			*Existing = std::forward<InValue>(Value);
			return *Existing;
		}
		Entries.push_back(FPair{KeyType(std::forward<InKey>(Key)), ValueType(std::forward<InValue>(Value))});
		auto It = std::prev(Entries.end());
		Index.emplace(&It->Key, It);
		return It->Value;
	}
	ValueType& FindOrAdd(const KeyType& Key)
	{
		if (ValueType* Existing = Find(Key))
		{
			return *Existing;
		}
		return Emplace(Key, ValueType());
	}
	ValueType& FindOrAdd(const KeyType& Key, const ValueType& Default)
	{
		if (ValueType* Existing = Find(Key))
		{
			return *Existing;
		}
		return Emplace(Key, Default);
	}
	ValueType& operator[](const KeyType& Key) { return FindChecked(Key); }
	const ValueType& operator[](const KeyType& Key) const { return FindChecked(Key); }

	ValueType* Find(const KeyType& Key)
	{
		const auto It = Index.find(&Key);
		return It == Index.end() ? nullptr : &It->second->Value;
	}
	const ValueType* Find(const KeyType& Key) const
	{
		const auto It = Index.find(&Key);
		return It == Index.end() ? nullptr : &It->second->Value;
	}
	ValueType FindRef(const KeyType& Key) const
	{
		const ValueType* Found = Find(Key);
		return Found ? *Found : ValueType();
	}
	ValueType& FindChecked(const KeyType& Key)
	{
		ValueType* Found = Find(Key);
		check(Found);
		return *Found;
	}
	const ValueType& FindChecked(const KeyType& Key) const
	{
		const ValueType* Found = Find(Key);
		check(Found);
		return *Found;
	}
	const KeyType* FindKey(const ValueType& Value) const
	{
		for (const FPair& Pair : Entries)
		{
			if (Pair.Value == Value)
			{
				return &Pair.Key;
			}
		}
		return nullptr;
	}
	bool Contains(const KeyType& Key) const { return Index.find(&Key) != Index.end(); }

	int32 Remove(const KeyType& Key)
	{
		const auto It = Index.find(&Key);
		if (It == Index.end())
		{
			return 0;
		}
		const iterator Node = It->second;
		Index.erase(It);
		Entries.erase(Node);
		return 1;
	}
	bool RemoveAndCopyValue(const KeyType& Key, ValueType& OutValue)
	{
		const auto It = Index.find(&Key);
		if (It == Index.end())
		{
			return false;
		}
		const iterator Node = It->second;
		OutValue = std::move(Node->Value);
		Index.erase(It);
		Entries.erase(Node);
		return true;
	}
	ValueType FindAndRemoveChecked(const KeyType& Key)
	{
		ValueType Out;
		const bool bFound = RemoveAndCopyValue(Key, Out);
		check(bFound);
		return Out;
	}
	// Erases the entry at It and returns the next one.
	iterator Erase(iterator It)
	{
		Index.erase(&It->Key);
		return Entries.erase(It);
	}
	template <typename Predicate>
	int32 RemoveAll(Predicate Pred)
	{
		int32 Removed = 0;
		for (auto It = Entries.begin(); It != Entries.end();)
		{
			if (Pred(*It))
			{
				It = Erase(It);
				++Removed;
			}
			else
			{
				++It;
			}
		}
		return Removed;
	}

	int32 GetKeys(TArray<KeyType>& OutKeys) const
	{
		OutKeys.Reset();
		for (const FPair& Pair : Entries)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}
	void GenerateKeyArray(TArray<KeyType>& OutKeys) const { GetKeys(OutKeys); }
	void GenerateValueArray(TArray<ValueType>& OutValues) const
	{
		OutValues.Reset();
		for (const FPair& Pair : Entries)
		{
			OutValues.Add(Pair.Value);
		}
	}

	iterator begin() { return Entries.begin(); }
	iterator end() { return Entries.end(); }
	const_iterator begin() const { return Entries.begin(); }
	const_iterator end() const { return Entries.end(); }

	friend bool operator==(const TMap& A, const TMap& B)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (const FPair& Pair : A.Entries)
		{
			const ValueType* Other = B.Find(Pair.Key);
			if (!Other || !(*Other == Pair.Value))
			{
				return false;
			}
		}
		return true;
	}

private:
	FList Entries;
	std::unordered_map<const KeyType*, iterator, UE::Core::Private::TKeyPointerHash<KeyType>, UE::Core::Private::TKeyPointerEqual<KeyType>> Index;
};
