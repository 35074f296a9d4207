#include "client/spreadsheet/list_definitions.h"

#include "common/core/gbk.h"

namespace {

ListDefinition Keywords() {
  return {
      "select b.cls as 分类栏目,a.keyword as 关键词,a.source as 采集来源,iif(a.isvalid=true,'启用','未启用') as 启用状态 from keystrings a,clstab b where a.clsid=b.clsid order by a.id"_gbk,
      {"分类栏目"_gbk, "关键词"_gbk, "采集来源"_gbk, "启用状态"_gbk},
      "导出关键词保存为..."_gbk,
      "导出关键词完成，保存在文件:"_gbk,
      "导出关键词出错："_gbk,
      "请选择关键词EXCEL文件..."_gbk,
      "导入关键词出错，请确认是否有效的关键词Excel文件!"_gbk,
      "导入关键词完成，以下关键词因为已经存在而放弃导入:"_gbk,
      "导入关键词完成! "_gbk,
      "导入关键词出错:"_gbk,
  };
}

ListDefinition Links() {
  return {
      "select webname as 网站名,website as 网址 from weblink order by id "_gbk,
      {"网站名"_gbk, "网址"_gbk},
      "导出常用网址保存为..."_gbk,
      "导出常用网站完成，保存在文件:"_gbk,
      "导出常用网站出错："_gbk,
      "请选择常用网址EXCEL文件..."_gbk,
      "导入常用网址出错，请确认是否有效的常用网址Excel文件!"_gbk,
      "导入常用网站完成，以下网站名它们的网址已存在，放弃导入:"_gbk,
      "导入常用网站完成! "_gbk,
      "导入常用网站出错:"_gbk,
  };
}

ListDefinition Sources() {
  return {
      "select webname as 网站名,website as 网址,newstype as 分类栏目,iif(idepth=1,'快速采集',iif(idepth=2,'深度采集','极速采集')) as 采集方式,groupname as 分组名,iif(isvalid=true,'启用','未启用') as 是否启用 from websource order by id "_gbk,
      {"网站名"_gbk, "网址"_gbk, "分类栏目"_gbk, "采集方式"_gbk, "分组名"_gbk, "是否启用"_gbk},
      "导出信息源网站保存为..."_gbk,
      "导出信息源网站完成，保存在文件:"_gbk,
      "导出信息源网站出错："_gbk,
      "请选择信息源网站EXCEL文件..."_gbk,
      "导入信息源网站出错，请确认是否有效的信息源网站Excel文件(或者是软件版本不同导致)!"_gbk,
      "导入信息源网站完成，以下网站名它们的网址已存在，放弃导入:"_gbk,
      "导入信息源网站完成! "_gbk,
      "导入信息源网站出错:"_gbk,
  };
}

ListDefinition Subscriptions() {
  return {
      "select webname as 网页名,website as 网址,topname as 栏目名称,cjfs as 采集方式,iif(isvalid=true,'启用','未启用') as 是否启用 from vworderpage order by id "_gbk,
      {"网页名"_gbk, "网址"_gbk, "栏目名称"_gbk, "采集方式"_gbk, "是否启用"_gbk},
      "导出订阅网页保存为..."_gbk,
      "导出订阅网页完成，保存在文件:"_gbk,
      "导出订阅网页出错："_gbk,
      "请选择订阅网页EXCEL文件..."_gbk,
      "导入订阅网页出错，请确认是否有效的订阅网页Excel文件!"_gbk,
      "导入订阅网页完成，以下网页名它们的网址已存在，放弃导入:"_gbk,
      "导入订阅网页完成! "_gbk,
      "导入订阅网页出错:"_gbk,
  };
}

ListDefinition Filters() {
  return {
      "select   filter as 过滤词, iif( isvalid=true,'启用','未启用') as 启用状态 from filterstring  order by  id"_gbk,
      {"过滤词"_gbk, "启用状态"_gbk},
      "导出过滤词保存为..."_gbk,
      "导出过滤词完成，保存在文件:"_gbk,
      "导出过滤词出错："_gbk,
      "请选择过滤词EXCEL文件..."_gbk,
      "导入过滤词出错，请确认是否有效的过滤词Excel文件!"_gbk,
      "导入过滤词完成，以下过滤词因为已经存在而放弃导入:"_gbk,
      "导入过滤词完成! "_gbk,
      "导入过滤词出错:"_gbk,
  };
}

ListDefinition Favourites() {
  return {
      "select clsname as 收藏夹,pagetitle as 名称,pageurl as 网址 from clsfavorpage order by id "_gbk,
      {"收藏夹"_gbk, "名称"_gbk, "网址"_gbk},
      "导出收藏夹保存为..."_gbk,
      "导出收藏夹完成，保存在文件:"_gbk,
      "导出收藏夹出错："_gbk,
      "请选择收藏夹EXCEL文件..."_gbk,
      "导入收藏夹出错，请确认是否有效的收藏夹Excel文件!"_gbk,
      "导入收藏夹完成，以下页面因为已经网址已存在于收藏夹中而放弃导入:"_gbk,
      "导入收藏夹完成! "_gbk,
      "导入收藏夹出错:"_gbk,
  };
}

ListDefinition SearchSources() {
  return {
      "select webname as 名称,searchurl as 搜索地址,kwcode as 关键词编码,newstype as 类别,iif(isvalid=true,'启用','未启用') as 是否启用 from searchsource order by id "_gbk,
      {"名称"_gbk, "搜索地址"_gbk, "关键词编码"_gbk, "类别"_gbk, "是否启用"_gbk},
      "导出搜索源保存为..."_gbk,
      "导出搜索源完成，保存在文件:"_gbk,
      "导出搜索源出错："_gbk,
      "请选择搜索源EXCEL文件..."_gbk,
      "导入搜索源出错，请确认是否有效的搜索源Excel文件!"_gbk,
      "导入搜索源完成，以下搜索源的名称或搜索地址已存在，放弃导入:"_gbk,
      "导入搜索源完成! "_gbk,
      "导入搜索源出错:"_gbk,
  };
}

}  // namespace

const ListDefinition& DefinitionOf(ListKind kind) {
  static const ListDefinition keywords = Keywords(), links = Links(), sources = Sources(),
                              subscriptions = Subscriptions(), filters = Filters(),
                              favourites = Favourites(), searchSources = SearchSources();
  switch (kind) {
    case ListKind::Keywords: return keywords;
    case ListKind::Links: return links;
    case ListKind::Sources: return sources;
    case ListKind::Subscriptions: return subscriptions;
    case ListKind::Filters: return filters;
    case ListKind::SearchSources: return searchSources;
    case ListKind::Favourites: break;
  }
  return favourites;
}
