#pragma once
// The first steps, shown on the overviews (news and microblogs) while no keyword
// exists yet: a few plain lines on how to begin, with links ("WINDOW:" pseudo-links)
// that open the windows where categories, keywords, sources and subscriptions are made.
class Connection;
class PageText;

// Writes the guide when the database holds no keyword; nothing otherwise.
void WriteFirstStartGuide(PageText& page, Connection& db);

// The same for 我的订阅 while no page is subscribed: what a subscription does and
// where one is made.
void WriteNoSubscriptionsGuide(PageText& page, Connection& db);
