/*
 * Checks the stack, the queue and the pointer-tag pair in two ways. Tests without contention fix
 * the contract: order, what empty containers return, which node comes back and how the tag moves.
 * Two others race threads through Hammer, count violations in atomics while running, and compare
 * totals once the threads are joined. Queue nodes come from NewNode under kMemThread, the label
 * the queues are created with, because a queue frees its last dummy under its own label.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"

namespace
{
int HammerThreadCount()
{
    // hardware_concurrency may return 0 when the count is unknown. At least two threads keep the
    // stack test contended and give the queue test one producer and one consumer.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores < 2 ? 2 : int(cores);
}

// Runs body(threadIndex) on every core for a short, fixed time.
template<typename Body>
void Hammer(Body body)
{
    // Hammer only raises the flag, so a body has to end by itself after that or the join below
    // waits forever.
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < HammerThreadCount(); ++i)
        threads.emplace_back([&, i] { body(i, stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
}

AtomicNode* NewNode(void* payload = nullptr)
{
    AtomicNode* node = static_cast<AtomicNode*>(VZ_MALLOC(kMemThread, sizeof(AtomicNode)));
    node->_next = nullptr;
    node->data[0] = payload;
    node->data[1] = node->data[2] = nullptr;
    return node;
}
}

TEST(AtomicStack, PopOnEmptyStackReturnsNullAndKeepsItEmpty)
{
    AtomicStack* stack = CreateAtomicStack();
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(nullptr, stack->Pop());
    EXPECT_EQ(nullptr, stack->PopAll());
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(stack) % 64);
    DestroyAtomicStack(stack);
}

TEST(AtomicStack, PushAllOfAChainPopsFirstToLast)
{
    // Nodes may live in local storage here, as a stack never allocates or frees them.
    AtomicStack stack;
    AtomicNode nodes[127];
    for (int i = 0; i < 126; ++i)
        nodes[i]._next = &nodes[i + 1];
    // Pushed first to lie beneath the chain. PushAll has to write the link of nodes[126], which
    // the loop left unset, so that extra follows it.
    AtomicNode extra;
    stack.Push(&extra);
    stack.PushAll(&nodes[0], &nodes[126]);
    for (int i = 0; i < 127; ++i)
        ASSERT_EQ(&nodes[i], stack.Pop()) << i;
    EXPECT_EQ(&extra, stack.Pop());
    EXPECT_EQ(nullptr, stack.Pop());
}

TEST(AtomicStack, PopAllTakesTheChainTopFirst)
{
    AtomicStack stack;
    AtomicNode a, b;
    stack.Push(&a);
    stack.Push(&b);
    AtomicNode* chain = stack.PopAll();
    EXPECT_EQ(&b, chain);
    EXPECT_EQ(&a, AtomicNodeNext(chain));
    EXPECT_TRUE(stack.IsEmpty());
}

// Every core pops a node, claims it, and pushes it back. A stack that let two threads pop the
// same node (the recycled-node race) would show a node claimed twice, or lose nodes.
TEST(AtomicStack, RecycledNodesAreNeverHandedOutTwice)
{
    // The link has to be the first word, as the stack reads and writes a record's start as an
    // AtomicNode link.
    struct Record
    {
        AtomicNode* next;
        std::atomic<int> owners;
    };
    // So few nodes come back to the top quickly, which provokes the recycled-node race. With more
    // than eight threads the stack can also run empty, so a null pop is simply retried.
    const int kNodes = 8;
    Record records[kNodes];
    AtomicStack stack;
    for (Record& record : records)
    {
        record.owners.store(0);
        stack.Push(reinterpret_cast<AtomicNode*>(&record));
    }
    std::atomic<int> doubleOwned{0};
    std::atomic<long> cycles{0};
    Hammer([&](int, std::atomic<bool>& stop) {
        long local = 0;
        while (!stop.load(std::memory_order_relaxed))
        {
            Record* record = reinterpret_cast<Record*>(stack.Pop());
            if (record == nullptr)
                continue;
            // fetch_add returns the count before the claim: 0 for a sole owner, 1 if another
            // thread still holds the record.
            if (record->owners.fetch_add(1) != 0)
                doubleOwned.fetch_add(1);
            // The claim is dropped before the push. After it, another thread could rightly pop the
            // record and still see the old claim.
            record->owners.fetch_sub(1);
            stack.Push(reinterpret_cast<AtomicNode*>(record));
            ++local;
        }
        cycles.fetch_add(local);
    });
    EXPECT_EQ(0, doubleOwned.load());
    EXPECT_GT(cycles.load(), 0);
    int count = 0;
    // With all threads joined, the records left must number eight: fewer means a node was lost.
    while (stack.Pop() != nullptr)
        ++count;
    EXPECT_EQ(kNodes, count);
}

TEST(AtomicQueue, DequeueReturnsTheOldDummyCarryingThePayloadInEnqueueOrder)
{
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Dequeue());

    int payloads[3];
    AtomicNode* nodes[3];
    for (int i = 0; i < 3; ++i)
    {
        nodes[i] = NewNode(&payloads[i]);
        // Joining each thread at once fixes the enqueue order, although three different threads do
        // the enqueuing.
        std::thread([&, i] { queue->Enqueue(nodes[i]); }).join();
    }
    EXPECT_FALSE(queue->IsEmpty());

    AtomicNode* first = queue->Dequeue();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(&payloads[0], first->data[0]);
    for (AtomicNode* node : nodes)
        EXPECT_NE(node, first) << "the first node returned is the creation dummy";
    AtomicNode* second = queue->Dequeue();
    // Each node comes back one dequeue late: nodes[0] became the dummy when the first payload
    // left, and now returns with the second payload written over its own.
    EXPECT_EQ(nodes[0], second);
    EXPECT_EQ(&payloads[1], second->data[0]);
    AtomicNode* third = queue->Dequeue();
    EXPECT_EQ(nodes[1], third);
    EXPECT_EQ(&payloads[2], third->data[0]);
    EXPECT_EQ(nullptr, queue->Dequeue());
    EXPECT_TRUE(queue->IsEmpty());

    VZ_FREE(kMemThread, first);
    VZ_FREE(kMemThread, second);
    VZ_FREE(kMemThread, third);
    // The last node enqueued is the dummy now and goes with the queue.
    DestroyAtomicQueue(queue, kMemThread);
}

TEST(AtomicQueue, EnqueueAllKeepsTheChainOrderAndDrainFreesEverything)
{
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    AtomicNode* a = NewNode(reinterpret_cast<void*>(1));
    AtomicNode* b = NewNode(reinterpret_cast<void*>(2));
    a->_next = b;
    queue->EnqueueAll(a, b);
    queue->Enqueue(NewNode(reinterpret_cast<void*>(3)));
    AtomicNode* node = queue->Dequeue();
    EXPECT_EQ(reinterpret_cast<void*>(1), node->data[0]);
    // This is the creation dummy carrying payload 1. Node a is now the queue's dummy, so it must
    // not be freed here.
    VZ_FREE(kMemThread, node);
    // Two payloads are still queued: draining frees a and b, and the node of payload 3 goes with
    // the queue as its last dummy.
    DrainAndDestroyAtomicQueue(queue, kMemThread);
}

// Half the cores produce numbered items, the other half consume them and recycle the nodes
// they get back as new items. Every item arrives once, and each consumer sees every producer's
// items in increasing order.
TEST(AtomicQueue, ManyProducersAndConsumersWithRecycledNodes)
{
    const int threads = HammerThreadCount();
    // An odd count gives the extra thread to the consumers: 5 threads make 2 producers and 3
    // consumers.
    const int producers = threads / 2;
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    AtomicStack freeNodes;
    std::vector<std::atomic<long>> produced(producers);
    std::vector<std::atomic<long>> consumed(producers);
    std::atomic<int> outOfOrder{0};
    std::atomic<int> producersDone{0};
    std::vector<AtomicNode*> allocated;
    for (int i = 0; i < 256; ++i)
    {
        allocated.push_back(NewNode());
        freeNodes.Push(allocated.back());
    }
    // Dequeue hands out the old dummy, so the set of nodes changes owners but keeps its size.
    Hammer([&](int index, std::atomic<bool>& stop) {
        if (index < producers)
        {
            long sequence = 0;
            while (!stop.load(std::memory_order_relaxed))
            {
                AtomicNode* node = freeNodes.Pop();
                // All nodes are queued or held by other threads. The fixed pool thus also bounds
                // the queue's length, and the producer retries until a consumer recycles one.
                if (node == nullptr)
                    continue;
                // A consumer that lost a dequeue race may still read the payload of this node.
                AtomicNodeSetData(node, 0, reinterpret_cast<void*>(intptr_t(index)));
                // Numbering starts at 1, so a first item always exceeds the 0 that last starts
                // from.
                AtomicNodeSetData(node, 1, reinterpret_cast<void*>(intptr_t(++sequence)));
                queue->Enqueue(node);
            }
            produced[index].store(sequence);
            // Counted only after this producer's final enqueue, which is what lets consumers take
            // a full count as the end of the input.
            producersDone.fetch_add(1);
            return;
        }
        std::vector<long> last(producers, 0);
        for (;;)
        {
            // Read before the dequeue. Read after it, a producer could enqueue its last item and
            // finish between the empty result and the check, and that item would be left behind.
            const bool finished = producersDone.load() == producers;
            AtomicNode* node = queue->Dequeue();
            if (node == nullptr)
            {
                if (finished)
                    break;
                continue;
            }
            const int producer = int(intptr_t(node->data[0]));
            const long sequence = long(intptr_t(node->data[1]));
            // Equality catches an item delivered twice. A gap passes here, since other consumers
            // take items too; a lost item shows up in the totals below.
            if (sequence <= last[producer])
                outOfOrder.fetch_add(1);
            last[producer] = sequence;
            consumed[producer].fetch_add(1);
            // Comes after the payload reads, because a producer may pop and overwrite the node as
            // soon as it is pushed.
            freeNodes.Push(node);
        }
    });
    EXPECT_EQ(0, outOfOrder.load());
    for (int i = 0; i < producers; ++i)
        EXPECT_EQ(produced[i].load(), consumed[i].load()) << "producer " << i;
    // The pool is back to 256 nodes: the creation dummy joined it, and one of the allocated nodes
    // stayed behind as the queue's dummy.
    while (AtomicNode* node = freeNodes.Pop())
        VZ_FREE(kMemThread, node);
    DestroyAtomicQueue(queue, kMemThread);
}

TEST(AtomicPointerTagPair, OperationsKeepPointerAndTagTogether)
{
    AtomicPointerTagPair pair;
    int a = 0, b = 0;
    pair.Store(&a, 7);
    uint64_t tag = 0;
    EXPECT_EQ(&a, pair.Load(tag));
    EXPECT_EQ(7u, tag);

    // A stale tag changes nothing.
    EXPECT_EQ(nullptr, pair.ReleaseIfEqual(&a, 6));
    EXPECT_EQ(&a, pair.LoadPointer());
    EXPECT_EQ(7u, pair.LoadTag());

    int* current = nullptr;
    // The tag is 7, so asking for 8 fails and leaves the pair alone; the next call matches and
    // stores the replaced pointer in current.
    EXPECT_FALSE(pair.ExchangePointerIfTag(&b, 8, &current));
    EXPECT_TRUE(pair.ExchangePointerIfTag(&b, 7, &current));
    EXPECT_EQ(&a, current);
    EXPECT_EQ(&b, pair.LoadPointer());

    EXPECT_EQ(&b, pair.ReleaseIfEqual(&b, 7));
    EXPECT_EQ(nullptr, pair.LoadPointer());
    // A successful release moves the tag on by one, from 7 to 8.
    EXPECT_EQ(8u, pair.LoadTag());

    pair.Store(&a, 8);
    // Unlike a release, this sets the tag it is given, 10, whatever the tag was before.
    EXPECT_EQ(&a, pair.TakeAndRetag(10));
    EXPECT_EQ(nullptr, pair.Load(tag));
    EXPECT_EQ(10u, tag);
    // Pointer-only updates keep the tag; the swap hands back the pointer it found.
    pair.StoreOwnedPointer(&a);
    EXPECT_EQ(&a, pair.Load(tag));
    EXPECT_EQ(10u, tag);
    void* expected = &b;
    EXPECT_FALSE(pair.CompareAndSwapPointerObserved(expected, nullptr));
    EXPECT_EQ(&a, expected);
    // Succeeds with the same variable, as the failed swap left &a in it.
    EXPECT_TRUE(pair.CompareAndSwapPointerObserved(expected, &b));
    EXPECT_EQ(&b, pair.Load(tag));
    EXPECT_EQ(10u, tag);
    pair.Clear();
    EXPECT_EQ(0u, pair.LoadTag());
}
