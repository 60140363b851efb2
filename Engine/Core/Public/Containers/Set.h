#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"

#include <list>
#include <unordered_map>

// Hash set that iterates in insertion order; erasing never disturbs iteration over the rest.
template <typename T>
class TSet
{
	using FList = std::list<T>;

public:
	using ElementType = T;
	using iterator = typename FList::const_iterator;
	using const_iterator = typename FList::const_iterator;

	TSet() = default;
	TSet(std::initializer_list<T> Init)
	{
		for (const T& Item : Init)
		{
			Add(Item);
		}
	}
	explicit TSet(const TArray<T>& Items)
	{
		for (const T& Item : Items)
		{
			Add(Item);
		}
	}
	TSet(const TSet& Other) { *this = Other; }
	TSet(TSet&& Other) noexcept { *this = std::move(Other); }
	TSet& operator=(const TSet& Other)
	{
		if (this != &Other)
		{
			Empty();
			for (const T& Item : Other.Entries)
			{
				Add(Item);
			}
		}
		return *this;
	}
	TSet& operator=(TSet&& Other) noexcept
	{
		if (this == &Other)
		{
			return *this;
		}
		Entries = std::move(Other.Entries);
		Index = std::move(Other.Index);
		Other.Entries.clear();
		Other.Index.clear();
		return *this;
	}

	int32 Num() const { return static_cast<int32>(Entries.size()); }
	bool IsEmpty() const { return Entries.empty(); }
	void Empty() { Index.clear(); Entries.clear(); }
	void Reset() { Empty(); }

	// Adds the item unless an equal one is present; reports which through bAlreadyInSet.
	void Add(const T& Item, bool* bAlreadyInSet = nullptr)
	{
		const bool bFound = Contains(Item);
		if (bAlreadyInSet)
		{
			*bAlreadyInSet = bFound;
		}
		if (!bFound)
		{
			Entries.push_back(Item);
			auto It = std::prev(Entries.end());
			Index.emplace(&*It, It);
		}
	}
	void Append(const TArray<T>& Items)
	{
		for (const T& Item : Items)
		{
			Add(Item);
		}
	}
	void Append(const TSet& Items)
	{
		for (const T& Item : Items)
		{
			Add(Item);
		}
	}
	bool Contains(const T& Item) const { return Index.find(&Item) != Index.end(); }
	const T* Find(const T& Item) const
	{
		const auto It = Index.find(&Item);
		return It == Index.end() ? nullptr : &*It->second;
	}
	int32 Remove(const T& Item)
	{
		const auto It = Index.find(&Item);
		if (It == Index.end())
		{
			return 0;
		}
		const auto Node = It->second;
		Index.erase(It);
		Entries.erase(Node);
		return 1;
	}
	TArray<T> Array() const
	{
		TArray<T> Out;
		Out.Reserve(Num());
		for (const T& Item : Entries)
		{
			Out.Add(Item);
		}
		return Out;
	}

	const_iterator begin() const { return Entries.begin(); }
	const_iterator end() const { return Entries.end(); }

	friend bool operator==(const TSet& A, const TSet& B)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (const T& Item : A.Entries)
		{
			if (!B.Contains(Item))
			{
				return false;
			}
		}
		return true;
	}

private:
	FList Entries;
	std::unordered_map<const T*, typename FList::iterator, UE::Core::Private::TKeyPointerHash<T>, UE::Core::Private::TKeyPointerEqual<T>> Index;
};
