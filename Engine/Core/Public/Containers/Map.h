/*
 * Stores key and value pairs in a std::unordered_set of nodes and threads those nodes on a doubly
 * linked list, so look-ups use the table while iteration follows the list. New keys enter through
 * AddNew and single entries leave through EraseNode, the two places that keep table and links in
 * step. Overwriting a value leaves its entry where it was in the order. Iterators and value
 * pointers refer directly to nodes, so they survive growth of the table and end only when their
 * own entry goes.
 */
#pragma once

#include "Containers/Array.h"
#include "HAL/Hash.h"

#include <iterator>
#include <unordered_map>
#include <unordered_set>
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
	// Hashes what the pointer refers to, not its address, so together with the equality below
	// pointers match by key value. Neither accepts null, since both dereference.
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
//
// Each entry is one node of a hash table that also links the nodes in insertion order: a look-up
// is one hash, one bucket and one node, and nodes never move once added.
template <typename KeyType, typename ValueType>
class TMap
{
	using FPair = TPair<KeyType, ValueType>;

	struct FNode
	{
		// The table's elements are const; the pair is not part of the node's identity but its
		// key, which never changes once added.
		mutable FPair Pair;
		// The links are mutable because the table hands out its elements as const, yet neighbours
		// must be relinked as entries come and go. They take no part in hashing or equality.
		mutable const FNode* Prev = nullptr;
		mutable const FNode* Next = nullptr;
	};
	// With is_transparent on both the hash and the equality, find accepts a bare key and no node
	// has to be built for a look-up. Both hash overloads must give the same result for the same
	// key.
	struct FNodeHash
	{
		using is_transparent = void;
		std::size_t operator()(const FNode& Node) const { return GetTypeHash(Node.Pair.Key); }
		std::size_t operator()(const KeyType& Key) const { return GetTypeHash(Key); }
	};
	struct FNodeEqual
	{
		using is_transparent = void;
		bool operator()(const FNode& A, const FNode& B) const { return A.Pair.Key == B.Pair.Key; }
		bool operator()(const KeyType& A, const FNode& B) const { return A == B.Pair.Key; }
		bool operator()(const FNode& A, const KeyType& B) const { return A.Pair.Key == B; }
	};
	using FTable = std::unordered_set<FNode, FNodeHash, FNodeEqual>;

	// One template serves both the mutable and the const iterator. It holds just a node pointer,
	// with null as the end position, so a default-constructed iterator equals end().
	template <typename PairType>
	class TIterator
	{
	public:
		using iterator_category = std::forward_iterator_tag;
		using value_type = FPair;
		using difference_type = std::ptrdiff_t;
		using pointer = PairType*;
		using reference = PairType&;

		TIterator() = default;
		explicit TIterator(const FNode* InNode) : Node(InNode) {}
		// The mutable iterator exposes the key as writable too, but changing it would leave the
		// node in the bucket of its old hash.
		PairType& operator*() const { return Node->Pair; }
		PairType* operator->() const { return &Node->Pair; }
		TIterator& operator++()
		{
			// Reads the link from the current node, which must therefore still exist; to remove
			// while walking, continue from what Erase returns.
			Node = Node->Next;
			return *this;
		}
		TIterator operator++(int)
		{
			TIterator Old = *this;
			Node = Node->Next;
			return Old;
		}
		friend bool operator==(const TIterator& A, const TIterator& B) { return A.Node == B.Node; }
		const FNode* GetNode() const { return Node; }

	private:
		const FNode* Node = nullptr;
	};

public:
	using ElementType = FPair;
	using iterator = TIterator<FPair>;
	using const_iterator = TIterator<const FPair>;

	TMap() = default;
	// A repeated key keeps its first place and takes the last value: {A,1}, {B,2}, {A,3} gives
	// A=3, then B=2.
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
			// Self-assignment has to be ruled out first, as this would wipe the source.
			Empty();
			Table.reserve(Other.Table.size());
			for (const FPair& Pair : Other)
			{
				// Keys in Other are already unique, so the look-up is skipped. Nodes are built
				// anew because the links must point into this map's own table.
				AddNew(Pair.Key, Pair.Value);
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
		// Nodes keep their addresses when the table moves, so the order links stay valid.
		Table = std::move(Other.Table);
		Head = Other.Head;
		Tail = Other.Tail;
		// A moved-from table has unspecified contents, so it is cleared along with the links to
		// leave Other a usable empty map.
		Other.Table.clear();
		Other.Head = nullptr;
		Other.Tail = nullptr;
		return *this;
	}

	int32 Num() const { return static_cast<int32>(Table.size()); }
	bool IsEmpty() const { return Table.empty(); }
	void Empty(int32 Slack = 0)
	{
		Table.clear();
		Head = nullptr;
		Tail = nullptr;
	}
	void Reset() { Empty(); }
	void Reserve(int32 Count) { Table.reserve(static_cast<size_t>(Count)); }

	ValueType& Add(const KeyType& Key, const ValueType& Value) { return Emplace(Key, Value); }
	ValueType& Add(const KeyType& Key, ValueType&& Value) { return Emplace(Key, std::move(Value)); }
	ValueType& Add(const KeyType& Key)
	{
		// Not through Emplace: g++ -O2 takes the temporary for what it returns.
		if (ValueType* Existing = Find(Key))
		{
			*Existing = ValueType();
			return *Existing;
		}
		return AddNew(Key, ValueType());
	}
	template <typename InKey, typename InValue>
	ValueType& Emplace(InKey&& Key, InValue&& Value)
	{
		// Find only reads the key, so it is still intact when forwarded to AddNew on a miss.
		if (ValueType* Existing = Find(Key))
		{
			*Existing = std::forward<InValue>(Value);
			return *Existing;
		}
		return AddNew(std::forward<InKey>(Key), std::forward<InValue>(Value));
	}
	// Leaves an existing value alone, unlike Add, which overwrites it.
	ValueType& FindOrAdd(const KeyType& Key)
	{
		if (ValueType* Existing = Find(Key))
		{
			return *Existing;
		}
		return AddNew(Key, ValueType());
	}
	ValueType& FindOrAdd(const KeyType& Key, const ValueType& Default)
	{
		if (ValueType* Existing = Find(Key))
		{
			return *Existing;
		}
		return AddNew(Key, Default);
	}
	// Requires the key to be present; it does not insert one as the standard maps do.
	ValueType& operator[](const KeyType& Key) { return FindChecked(Key); }
	const ValueType& operator[](const KeyType& Key) const { return FindChecked(Key); }

	ValueType* Find(const KeyType& Key)
	{
		const auto It = Table.find(Key);
		return It == Table.end() ? nullptr : &It->Pair.Value;
	}
	const ValueType* Find(const KeyType& Key) const
	{
		const auto It = Table.find(Key);
		return It == Table.end() ? nullptr : &It->Pair.Value;
	}
	// Returns a copy, and a default value on a miss, so an absent key looks the same as a stored
	// default.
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
	// Walks the entries in insertion order, so it costs linear time and returns the earliest key
	// holding the value.
	const KeyType* FindKey(const ValueType& Value) const
	{
		for (const FPair& Pair : *this)
		{
			if (Pair.Value == Value)
			{
				return &Pair.Key;
			}
		}
		return nullptr;
	}
	bool Contains(const KeyType& Key) const { return Table.find(Key) != Table.end(); }

	int32 Remove(const KeyType& Key)
	{
		const auto It = Table.find(Key);
		if (It == Table.end())
		{
			return 0;
		}
		EraseNode(It);
		return 1;
	}
	bool RemoveAndCopyValue(const KeyType& Key, ValueType& OutValue)
	{
		const auto It = Table.find(Key);
		if (It == Table.end())
		{
			return false;
		}
		// OutValue is assigned only on a hit, and before EraseNode destroys the node it is moved
		// from.
		OutValue = std::move(It->Pair.Value);
		EraseNode(It);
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
		// The successor must be read before the node is destroyed. It may not be end(), whose node
		// is null.
		const FNode* Next = It.GetNode()->Next;
		EraseNode(Table.find(It->Key));
		return iterator(Next);
	}
	template <typename Predicate>
	int32 RemoveAll(Predicate Pred)
	{
		int32 Removed = 0;
		for (auto It = begin(); It != end();)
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
		OutKeys.Reset(Num());
		for (const FPair& Pair : *this)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}
	void GenerateKeyArray(TArray<KeyType>& OutKeys) const { GetKeys(OutKeys); }
	void GenerateValueArray(TArray<ValueType>& OutValues) const
	{
		OutValues.Reset(Num());
		for (const FPair& Pair : *this)
		{
			OutValues.Add(Pair.Value);
		}
	}

	iterator begin() { return iterator(Head); }
	iterator end() { return iterator(nullptr); }
	const_iterator begin() const { return const_iterator(Head); }
	const_iterator end() const { return const_iterator(nullptr); }

	// Insertion order does not matter. Equal counts plus every pair of A found in B are enough,
	// because keys are unique.
	friend bool operator==(const TMap& A, const TMap& B)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (const FPair& Pair : A)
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
	// Appends a key known to be absent.
	template <typename InKey, typename InValue>
	ValueType& AddNew(InKey&& Key, InValue&& Value)
	{
		const FNode& Node = *Table.emplace(FNode{FPair{KeyType(std::forward<InKey>(Key)), ValueType(std::forward<InValue>(Value))}}).first;
		// The new node goes behind the current tail; in an empty map it becomes both head and
		// tail.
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
		return Node.Pair.Value;
	}
	void EraseNode(typename FTable::const_iterator It)
	{
		// Unlinks before erasing, since erase destroys the node that holds the links. With A, B,
		// C, erasing B joins A to C; erasing A makes B the head with a null Prev.
		const FNode& Node = *It;
		(Node.Prev ? Node.Prev->Next : Head) = Node.Next;
		(Node.Next ? Node.Next->Prev : Tail) = Node.Prev;
		Table.erase(It);
	}

	FTable Table;
	// First and last nodes in insertion order, owned by Table; both are null exactly when the map
	// is empty.
	const FNode* Head = nullptr;
	const FNode* Tail = nullptr;
};
