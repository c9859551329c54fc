/*
 * Sends messages between threads through BMessenger and checks what the sender gets: a reply, no
 * reply, a timeout, or an error for a target that is gone. The tests run their loopers on threads
 * of their own and destroy them by calling Quit with the looper's lock held. Holding that lock
 * also keeps a looper from dispatching, which two tests use to leave a question unanswered.
 */
#include <Handler.h>
#include <Looper.h>
#include <Messenger.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "RecordingLooper.h"

namespace {

// Replies to 'Ask?' with the "value" plus one; drops 'Drop' without replying.
class Answering : public RecordingLooper
{
public:
	using RecordingLooper::RecordingLooper;

	// Runs in the looper's thread. A message other than the three handled here goes to the base
	// class, which records it; that is how an 'Ans!' sent to an asker shows up in its entries.
	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
		case 'Ask?': {
			// Stored before the reply goes out, so a sender that has its answer can already read
			// the flag.
			fWasWaiting = message->IsSourceWaiting();
			BMessage reply('Ans!');
			reply.AddInt32("value", message->GetInt32("value", 0) + 1);
			message->SendReply(&reply);
			break;
		}
		case 'Drop':
			break;
		case 'Self': {
			// A synchronous send to oneself could never be answered.
			BMessage reply;
			// This thread is the one that would have to dispatch the 'Ask?', so the send must be
			// refused at once instead of waiting for itself.
			fSelfSend = BMessenger(this).SendMessage('Ask?', &reply);
			break;
		}
		default:
			RecordingLooper::MessageReceived(message);
		}
	}

	std::atomic<bool> fWasWaiting{false};
	std::atomic<status_t> fSelfSend{B_OK};
};

TEST(MessengerTest, SynchronousRepliesAndNoReply)
{
	Answering* looper = new Answering();
	looper->Run();
	BMessenger messenger(looper);
	ASSERT_TRUE(messenger.IsValid());

	BMessage question('Ask?');
	question.AddInt32("value", 41);
	BMessage reply;
	ASSERT_EQ(messenger.SendMessage(&question, &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)'Ans!');
	EXPECT_EQ(reply.GetInt32("value", 0), 42);
	EXPECT_TRUE(reply.IsReply());
	ASSERT_NE(reply.Previous(), nullptr);
	EXPECT_EQ(reply.Previous()->what, (uint32)'Ask?');
	EXPECT_TRUE(looper->fWasWaiting.load());

	// Deleting the message without an answer tells the sender.
	ASSERT_EQ(messenger.SendMessage('Drop', &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_NO_REPLY);

	// 'Self' gets no answer, so B_OK says only that it was delivered and dealt with; by then the
	// looper has stored fSelfSend for the next line.
	ASSERT_EQ(messenger.SendMessage('Self', &reply), B_OK);
	EXPECT_EQ(looper->fSelfSend.load(), B_WOULD_BLOCK);

	looper->Lock();
	looper->Quit();
}

TEST(MessengerTest, ReplyTimesOutWhileTheTargetIsBusy)
{
	Answering* looper = new Answering();
	looper->Run();
	BMessenger messenger(looper);
	ASSERT_TRUE(looper->Lock()); // the looper cannot dispatch while we hold it
	BMessage question('Ask?');
	BMessage reply;
	// The first timeout is for delivery, the second for the reply, in microseconds: 20000 is 20
	// ms. The lock taken above stays held, as Quit needs it.
	EXPECT_EQ(messenger.SendMessage(&question, &reply, B_INFINITE_TIMEOUT, 20000), B_TIMED_OUT);
	looper->Quit();
}

TEST(MessengerTest, AsynchronousRepliesGoToTheReplyHandler)
{
	Answering* asker = new Answering(nullptr, "asker");
	Answering* answerer = new Answering(nullptr, "answerer");
	asker->Run();
	answerer->Run();

	BMessage question('Ask?');
	question.AddInt32("value", 1);
	ASSERT_EQ(BMessenger(answerer).SendMessage(&question, asker), B_OK);
	ASSERT_TRUE(asker->WaitForCount(1));
	EXPECT_EQ(asker->Entries()[0].what, (uint32)'Ans!');
	EXPECT_FALSE(answerer->fWasWaiting.load());

	for (BLooper* looper : {(BLooper*)asker, (BLooper*)answerer}) {
		looper->Lock();
		looper->Quit();
	}
}

TEST(MessengerTest, OutlivesItsTargetAndFailsCleanly)
{
	std::atomic<bool> deleted{false};
	RecordingLooper* looper = new RecordingLooper(&deleted);
	BHandler* handler = new BHandler("member");
	looper->AddHandler(handler);
	looper->Run();

	BMessenger toLooper(NULL, looper);
	BMessenger toHandler(handler);
	BMessenger copy = toLooper;
	EXPECT_EQ(copy, toLooper);
	EXPECT_NE(toHandler, toLooper);
	BLooper* targetLooper = NULL;
	EXPECT_EQ(toHandler.Target(&targetLooper), handler);
	EXPECT_EQ(targetLooper, looper);

	// The handler goes first: its messenger fails, the looper's still works.
	looper->Lock();
	// Done under the looper's lock, so the looper's thread cannot be dispatching to the handler
	// meanwhile.
	delete handler;
	looper->Unlock();
	EXPECT_FALSE(toHandler.IsValid());
	EXPECT_EQ(toHandler.SendMessage('Gone'), B_BAD_HANDLER);
	EXPECT_EQ(toHandler.Target(&targetLooper), nullptr);
	EXPECT_TRUE(toLooper.IsValid());

	looper->Lock();
	looper->Quit();
	ASSERT_TRUE(deleted.load());

	struct Case
	{
		const char* label;
		BMessenger messenger;
	};
	// With the looper gone all three report B_BAD_PORT_ID, even toHandler, which gave
	// B_BAD_HANDLER while the looper still ran.
	const Case cases[] = {{"looper", toLooper}, {"copy", copy}, {"handler", toHandler}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		EXPECT_FALSE(c.messenger.IsValid());
		EXPECT_EQ(c.messenger.SendMessage('Gone'), B_BAD_PORT_ID);
		BMessage reply;
		EXPECT_EQ(c.messenger.SendMessage('Gone', &reply), B_BAD_PORT_ID);
		EXPECT_FALSE(c.messenger.LockTarget());
		EXPECT_EQ(c.messenger.Target(&targetLooper), nullptr);
		EXPECT_EQ(targetLooper, nullptr);
	}

	BMessenger empty;
	EXPECT_FALSE(empty.IsValid());
	EXPECT_EQ(empty.SendMessage('None'), B_BAD_PORT_ID);
	status_t result = B_OK;
	// Belongs to no looper, so there is no queue to send to; the constructor reports that through
	// result.
	BHandler loose("loose");
	BMessenger toLoose(&loose, NULL, &result);
	EXPECT_EQ(result, B_BAD_HANDLER);
	EXPECT_FALSE(toLoose.IsValid());
}

TEST(MessengerTest, TravelsInsideMessages)
{
	RecordingLooper* looper = new RecordingLooper();
	looper->Run();
	BMessage carrier('Carr');
	ASSERT_EQ(carrier.AddMessenger("target", BMessenger(looper)), B_OK);
	// The messenger is taken out of a copy and then used, so it must still reach the running
	// looper and not merely compare equal.
	BMessage copy(carrier);
	BMessenger found;
	ASSERT_EQ(copy.FindMessenger("target", &found), B_OK);
	EXPECT_EQ(found, BMessenger(looper));
	EXPECT_EQ(found.SendMessage('Back'), B_OK);
	ASSERT_TRUE(looper->WaitForCount(1));
	looper->Lock();
	looper->Quit();
	EXPECT_FALSE(found.IsValid());
}

TEST(MessengerTest, MessagesQueuedAtQuitAreDroppedAndWaitersReleased)
{
	Answering* looper = new Answering();
	looper->Run();
	BMessenger messenger(looper);
	ASSERT_TRUE(looper->Lock());
	status_t sent = B_ERROR;
	BMessage reply;
	std::thread asker([&] { sent = messenger.SendMessage('Ask?', &reply); });
	// The question waits in the queue, or the looper's thread took it and waits for the lock.
	ASSERT_TRUE(
	    WaitUntil([looper] { return looper->IsMessageWaiting() || looper->LockWaiters() == 1; }));
	// Must come after the question has reached the looper: a send begun once the looper is gone
	// fails with an error, where this one has to end with B_NO_REPLY.
	looper->Quit();
	// The other thread writes sent and reply without a lock; they may be read only after this
	// join.
	asker.join();
	EXPECT_EQ(sent, B_OK);
	EXPECT_EQ(reply.what, (uint32)B_NO_REPLY);
}

} // namespace
