#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"

#include <iterator>
#include <unordered_set>

// Hash set that iterates in insertion order; erasing never disturbs iteration over the rest.
//
// Each item is one node of a hash table that also links the nodes in insertion order, as TMap's
// entries are: a look-up is one hash, one bucket and one node, and nodes never move once added.
template <typename T>
class TSet
{
	struct FNode
	{
		T Item;
		mutable const FNode* Prev = nullptr;
		mutable const FNode* Next = nullptr;
	};
	struct FNodeHash
	{
		using is_transparent = void;
		std::size_t operator()(const FNode& Node) const { return GetTypeHash(Node.Item); }
		std::size_t operator()(const T& Item) const { return GetTypeHash(Item); }
	};
	struct FNodeEqual
	{
		using is_transparent = void;
		bool operator()(const FNode& A, const FNode& B) const { return A.Item == B.Item; }
		bool operator()(const T& A, const FNode& B) const { return A == B.Item; }
		bool operator()(const FNode& A, const T& B) const { return A.Item == B; }
	};
	using FTable = std::unordered_set<FNode, FNodeHash, FNodeEqual>;

public:
	class const_iterator
	{
	public:
		using iterator_category = std::forward_iterator_tag;
		using value_type = T;
		using difference_type = std::ptrdiff_t;
		using pointer = const T*;
		using reference = const T&;

		const_iterator() = default;
		explicit const_iterator(const FNode* InNode) : Node(InNode) {}
		const T& operator*() const { return Node->Item; }
		const T* operator->() const { return &Node->Item; }
		const_iterator& operator++()
		{
			Node = Node->Next;
			return *this;
		}
		const_iterator operator++(int)
		{
			const_iterator Old = *this;
			Node = Node->Next;
			return Old;
		}
		friend bool operator==(const const_iterator& A, const const_iterator& B) { return A.Node == B.Node; }

	private:
		const FNode* Node = nullptr;
	};
	using ElementType = T;
	using iterator = const_iterator;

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
			Table.reserve(Other.Table.size());
			for (const T& Item : Other)
			{
				AddNew(Item);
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
		// Nodes keep their addresses when the table moves, so the order links stay valid.
		Table = std::move(Other.Table);
		Head = Other.Head;
		Tail = Other.Tail;
		Other.Table.clear();
		Other.Head = nullptr;
		Other.Tail = nullptr;
		return *this;
	}

	int32 Num() const { return static_cast<int32>(Table.size()); }
	bool IsEmpty() const { return Table.empty(); }
	void Empty()
	{
		Table.clear();
		Head = nullptr;
		Tail = nullptr;
	}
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
			AddNew(Item);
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
	bool Contains(const T& Item) const { return Table.find(Item) != Table.end(); }
	const T* Find(const T& Item) const
	{
		const auto It = Table.find(Item);
		return It == Table.end() ? nullptr : &It->Item;
	}
	int32 Remove(const T& Item)
	{
		const auto It = Table.find(Item);
		if (It == Table.end())
		{
			return 0;
		}
		const FNode& Node = *It;
		(Node.Prev ? Node.Prev->Next : Head) = Node.Next;
		(Node.Next ? Node.Next->Prev : Tail) = Node.Prev;
		Table.erase(It);
		return 1;
	}
	TArray<T> Array() const
	{
		TArray<T> Out;
		Out.Reserve(Num());
		for (const T& Item : *this)
		{
			Out.Add(Item);
		}
		return Out;
	}

	const_iterator begin() const { return const_iterator(Head); }
	const_iterator end() const { return const_iterator(nullptr); }

	friend bool operator==(const TSet& A, const TSet& B)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (const T& Item : A)
		{
			if (!B.Contains(Item))
			{
				return false;
			}
		}
		return true;
	}

private:
	// Appends an item known to be absent.
	void AddNew(const T& Item)
	{
		const FNode& Node = *Table.emplace(FNode{Item}).first;
		Node.Prev = Tail;
		if (Tail)
		{
			Tail->Next = &Node;
		}
		else
		{
			Head = &Node;
		}
		Tail = &Node;
	}

	FTable Table;
	const FNode* Head = nullptr;
	const FNode* Tail = nullptr;
};
