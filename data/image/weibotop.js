// Microblog pages: nothing has to run before the posts are drawn.
